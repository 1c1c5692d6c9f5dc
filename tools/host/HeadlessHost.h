#pragma once

#include <memory>
#include <string>
#include <vector>

// A headless VST3 host for tests and smoke checks. Loads a .vst3 bundle through the framework's
// own VST3 hosting; the interface is plain C++ so that callers never share the plug-in's copy of
// the framework. Call everything from the thread that called initialise() (the message thread),
// except what a host calls elsewhere too: process() on an audio thread (one per plug-in),
// setParameter and the state calls on any thread.
namespace velkhost
{
    // Starts the framework once for this process; the calling thread becomes the message thread.
    void initialise();

    // Runs the message loop for about this long (timers, async calls, the plug-in's run loop).
    void pumpMessages (int milliseconds);

    struct Parameter
    {
        int index = 0;
        std::string name;
        std::string text;     // the value as the plug-in shows it
        float value = 0.0f;   // normalised 0..1
        float defaultValue = 0.0f;
        int numSteps = 0;
    };

    struct Transport
    {
        bool hasPosition = false;
        double bpm = 120.0;
        double ppqPosition = 0.0;
        bool playing = false;
    };

    // What opening the plug-in's editor showed.
    struct EditorReport
    {
        bool opened = false;       // the plug-in made an editor
        bool onDesktop = false;    // it was shown in a window on an X display
        int width = 0;             // the size the host saw, in pixels
        int height = 0;
        int resizedWidth = 0;      // the size after the host asked for 1100 px wide (the plug-in
                                   // hears of host resizes only in a window)
        int resizedHeight = 0;
    };

    class Plugin;

    // The plug-in's editor in a window of its own on the X display, driven by real pointer and
    // key events (the XTEST extension) as a user at the screen drives it. Positions are in the
    // editor's pixels. Message thread; each action lets the messages run for a little while.
    class EditorWindow
    {
    public:
        ~EditorWindow();

        int width() const;
        int height() const;

        // Moves the pointer to (x, y) and clicks the left button.
        void click (int x, int y);

        // Presses and releases a key given by its X keysym name ("Return", "Down", "s"), with
        // Control and Shift held as asked.
        void pressKey (const std::string& keysym, bool control = false, bool shift = false);

        // Types ASCII text key by key (letters, digits and blanks).
        void type (const std::string& text);

        // How long each action lets the messages run afterwards (120 ms unless set).
        void setSettleMilliseconds (int milliseconds);

        struct Impl;

    private:
        friend class Plugin;
        explicit EditorWindow (std::unique_ptr<Impl>);
        std::unique_ptr<Impl> impl;
    };

    class Plugin
    {
    public:
        // Loads the bundle and prepares it for stereo at the given rate and block size.
        static std::unique_ptr<Plugin> load (const std::string& bundlePath, double sampleRate, int blockSize,
                                             std::string& error);
        ~Plugin();

        std::string name() const;
        int numParameters() const;
        Parameter parameter (int index) const;
        std::vector<Parameter> parameters() const;
        int bypassParameterIndex() const; // -1 when the plug-in names none
        void setParameter (int index, float normalised);
        std::string textForValue (int index, float normalised) const;
        float valueForText (int index, const std::string& text) const;

        bool supportsDoublePrecision() const;
        bool isLayoutSupported (int inputChannels, int outputChannels) const;
        bool prepare (double sampleRate, int blockSize, int channels = 2, bool doublePrecision = false);
        void process (std::vector<std::vector<float>>& channels);
        void process (std::vector<std::vector<double>>& channels);
        void setTransport (const Transport& transport);

        int latencySamples() const;

        // The host-level state, as a session stores it.
        std::vector<unsigned char> saveState() const;
        void restoreState (const std::vector<unsigned char>& state);

        // The plug-in's own state block (what its getStateInformation writes).
        std::vector<unsigned char> saveProcessorState() const;

        // The plug-in's own state block inside a host-level state from saveState().
        static std::vector<unsigned char> processorStateOf (const std::vector<unsigned char>& state);
        void restoreProcessorState (const std::vector<unsigned char>& block);

        // Opens the editor, shows it for about showMilliseconds (in a window on the X display
        // when DISPLAY is set, else off screen), asks for a resize to 1100 px wide and closes it.
        EditorReport openEditor (int showMilliseconds);

        // Shows the editor in a window at the top-left of the X display; null without a display,
        // without the XTEST extension or without an editor. Close it before the plug-in goes.
        std::unique_ptr<EditorWindow> showEditorWindow();

        struct Impl;

    private:
        explicit Plugin (std::unique_ptr<Impl>);
        std::unique_ptr<Impl> impl;
    };
}
