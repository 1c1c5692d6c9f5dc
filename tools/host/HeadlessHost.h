#pragma once

#include <functional>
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

    // Runs the message loop for about this long, as pumpMessages does, and returns the longest
    // single turn of it in milliseconds: one pass over the ready events, with everything the
    // plug-in does inside its callbacks.
    double pumpMessagesTimingTurns (int milliseconds);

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

    // A shown editor as a user meets it: the real pointer and keyboard of the X server
    // (XTest) and the pixels on the screen. Positions are in the editor's pixels.
    class EditorSession
    {
    public:
        virtual ~EditorSession() = default;
        virtual int width() const = 0;
        virtual int height() const = 0;
        virtual void click (int x, int y) = 0;
        virtual void typeText (const std::string& lowerCaseAscii) = 0;

        // Presses and releases one key by its X keysym name ("Return", "Down", "s") with Control
        // and Shift held as asked; lets the messages run for 20 ms.
        virtual void pressKey (const std::string& keysymName, bool control, bool shift) = 0;
        virtual void pump (int milliseconds) = 0;

        // The editor's area of the screen, 0xRRGGBB per pixel, row by row.
        virtual std::vector<unsigned int> screenshot() = 0;

        // Writes the last screenshot as a PNG file.
        virtual bool saveScreenshot (const std::string& pngPath) = 0;

        // The left button pressed at (x, y), held while the pointer moves to (toX, toY) in
        // steps, and released there.
        virtual void drag (int x, int y, int toX, int toY) = 0;

        // A click of the right button at (x, y).
        virtual void rightClick (int x, int y) = 0;

        // In an embedded session: whether the host's own focus window holds the X input focus.
        // False in any other session.
        virtual bool hostHoldsTheFocus() { return false; }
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

        // The plug-in's VST3 program lists as its unit information gives them to a host: per list
        // its name and the names of its programs.
        struct ProgramList
        {
            std::string name;
            std::vector<std::string> programs;
        };
        std::vector<ProgramList> programLists() const;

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

        // Opens the editor in a window on the X display and runs script on it, then closes it.
        // False (script not run) without a display or an editor.
        bool runEditorScript (const std::function<void (EditorSession&)>& script);

        // The same with the editor embedded as a desktop host embeds it: the plug-in's window a
        // child of a window the host owns, whose 1 x 1 focus window (as a toolkit keeps one)
        // holds the X input focus, and a window manager's click-to-focus: a click anywhere in
        // it first moves the X focus to the host's window and then reaches the plug-in, and
        // 30 ms later the host's toolkit takes the focus back into its focus window. Below the
        // editor the host's window has a strip of its own, hostStripHeight pixels high (editor
        // positions y = height() .. height() + hostStripHeight - 1).
        static constexpr int hostStripHeight = 40;
        bool runEmbeddedEditorScript (const std::function<void (EditorSession&)>& script);

        struct Impl;

    private:
        bool runEditorScriptIn (bool embedded, const std::function<void (EditorSession&)>& script);

        explicit Plugin (std::unique_ptr<Impl>);
        std::unique_ptr<Impl> impl;
    };
}
