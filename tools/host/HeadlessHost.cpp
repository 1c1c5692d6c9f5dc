#include "HeadlessHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <atomic>
#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace juce
{
    // The Linux message loop's single turn (juce_events, not in its public headers).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velkhost
{
    namespace
    {
        // Without a window manager Xlib's default handler exits on a missing atom.
        int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

        // The hosted instance asks this object for the time while it processes. Nothing guards the
        // transport field, so setTransport() belongs on the thread that calls process(), between
        // two blocks.
        struct HostPlayHead : public juce::AudioPlayHead
        {
            Transport transport;

            juce::Optional<PositionInfo> getPosition() const override
            {
                // An empty result tells the plug-in that the host has no timeline, which is
                // different from a stopped one at position 0.
                if (! transport.hasPosition)
                    return {};
                PositionInfo info;
                info.setBpm (transport.bpm);
                info.setPpqPosition (transport.ppqPosition);
                info.setIsPlaying (transport.playing);
                return info;
            }
        };
    }

    // The guard is a plain static bool, so the first call must not race with another one. Later
    // calls return at once, which lets load() call this every time.
    void initialise()
    {
        static bool started = false;
        if (started)
            return;
        started = true;
        // Has to come before any other Xlib call in the process; the embedding host window later
        // uses one connection from two threads and depends on it.
        XInitThreads();
        // Xlib keeps one error handler per process, not one per connection. With this handler a
        // failed request, such as XGetImage on an area partly off the screen, comes back as a null
        // result instead of ending the program.
        XSetErrorHandler (ignoreXErrors);
        juce::initialiseJuce_GUI();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop for the given time and returns its longest turn in milliseconds. The
    // clock starts after poll() has returned, so idle waiting is not counted, and a turn that
    // dispatched nothing is left out. The result is 0 when no message was handled.
    double pumpMessagesTimingTurns (int milliseconds)
    {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
        double longest = 0.0;

        std::vector<pollfd> fds;
        // The clock's epoch lies far enough back that the first pass takes the descriptor list
        // straight away.
        auto fdsTakenAt = Clock::time_point();

        for (auto now = Clock::now(); now < end; now = Clock::now())
        {
            // Sleeps until an event is ready, as the framework's own loop does (the list of the
            // loop's descriptors is taken again every 100 ms, when windows may have come).
            if (now - fdsTakenAt > std::chrono::milliseconds (100))
            {
                fds.clear();
                for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                    fds.push_back ({ fd, POLLIN, 0 });
                fdsTakenAt = now;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count();
            // The remaining time is cut to whole milliseconds, so in the last one it would be 0
            // and poll() would spin; the floor of 1 prevents that. A timeout or an interrupted
            // wait goes back to the loop's time check.
            if (poll (fds.data(), (nfds_t) fds.size(), (int) std::max<long long> (1, left)) <= 0)
                continue;

            const auto start = Clock::now();
            if (juce::dispatchNextMessageOnSystemQueue (true))
                longest = std::max (longest, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        }
        return longest;
    }

    // What every method works on. blockSize, channels and doublePrecision record what the last
    // successful prepare() set up, and processWith() cuts and pads its buffers by them.
    struct Plugin::Impl
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        HostPlayHead playHead;
        int blockSize = 512;
        int channels = 2;
        bool doublePrecision = false;
        // Kept between calls so that its storage is reused; cleared before each block because a
        // plug-in may write its MIDI output into it.
        juce::MidiBuffer midi;
    };

    Plugin::Plugin (std::unique_ptr<Impl> i) : impl (std::move (i)) {}
    Plugin::~Plugin()
    {
        // The instance holds a pointer to playHead, and as members are destroyed in reverse order
        // playHead would go first. Resetting the instance here keeps the pointer valid for the
        // instance's whole life. The short pump then delivers messages its destruction may have
        // posted.
        if (impl->instance != nullptr)
            impl->instance->releaseResources();
        impl->instance.reset();
        pumpMessages (10);
    }

    // Returns null and fills error when the bundle holds no plug-in or the instance cannot be
    // made; error is left untouched on success. Of a bundle with several plug-ins the first one
    // found is loaded.
    std::unique_ptr<Plugin> Plugin::load (const std::string& bundlePath, double sampleRate, int blockSize,
                                          std::string& error)
    {
        initialise();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, juce::File (bundlePath).getFullPathName());
        if (types.isEmpty())
        {
            error = "no VST3 plug-in found in " + bundlePath;
            return nullptr;
        }

        juce::String message;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, message);
        if (instance == nullptr)
        {
            error = message.toStdString();
            return nullptr;
        }

        auto impl = std::make_unique<Impl>();
        impl->instance = std::move (instance);
        // The play head lives in Impl on the heap, so its address stays the same when impl moves
        // into the Plugin below.
        impl->instance->setPlayHead (&impl->playHead);
        std::unique_ptr<Plugin> plugin (new Plugin (std::move (impl)));
        plugin->prepare (sampleRate, blockSize);
        return plugin;
    }

    std::string Plugin::name() const { return impl->instance->getName().toStdString(); }
    int Plugin::numParameters() const { return impl->instance->getParameters().size(); }

    // Takes a snapshot: later changes of the plug-in do not show in it. An index out of range
    // gives a default Parameter, since JUCE's array returns null there.
    Parameter Plugin::parameter (int index) const
    {
        Parameter p;
        auto* param = impl->instance->getParameters()[index];
        if (param == nullptr)
            return p;
        p.index = index;
        p.name = param->getName (256).toStdString();
        p.value = param->getValue();
        p.text = param->getCurrentValueAsText().toStdString();
        p.defaultValue = param->getDefaultValue();
        p.numSteps = param->getNumSteps();
        return p;
    }

    std::vector<Parameter> Plugin::parameters() const
    {
        std::vector<Parameter> result;
        for (int i = 0; i < numParameters(); ++i)
            result.push_back (parameter (i));
        return result;
    }

    // Reads the VST3 program lists past JUCE, from the component's own IUnitInfo. The result is
    // empty when the instance is no VST3 or its component does not offer that interface.
    std::vector<Plugin::ProgramList> Plugin::programLists() const
    {
        // JUCE calls the visit method that matches the plug-in's format; for any other format
        // component stays null.
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        impl->instance->getExtensions (visitor);

        std::vector<ProgramList> lists;
        Steinberg::Vst::IUnitInfo* units = nullptr;
        if (visitor.component == nullptr
            || visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk
            || units == nullptr)
            return lists;

        const auto text = [] (const Steinberg::Vst::String128 name)
        {
            return juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)).toStdString();
        };
        for (Steinberg::int32 i = 0; i < units->getProgramListCount(); ++i)
        {
            Steinberg::Vst::ProgramListInfo info {};
            if (units->getProgramListInfo (i, info) != Steinberg::kResultOk)
                continue;
            ProgramList list { text (info.name), {} };
            for (Steinberg::int32 k = 0; k < info.programCount; ++k)
            {
                Steinberg::Vst::String128 name {};
                // A program whose name is refused still gets an empty entry, so that position k in
                // the list remains program index k.
                list.programs.push_back (units->getProgramName (info.id, k, name) == Steinberg::kResultOk ? text (name) : "");
            }
            lists.push_back (list);
        }
        // Balances the reference that queryInterface added; the component pointer itself is only
        // borrowed from JUCE.
        units->release();
        return lists;
    }

    // Gives the position in the same list that setParameter() and parameter() index, or -1 when
    // the plug-in names no bypass parameter.
    int Plugin::bypassParameterIndex() const
    {
        auto* bypass = impl->instance->getBypassParameter();
        return bypass != nullptr ? impl->instance->getParameters().indexOf (bypass) : -1;
    }

    // Takes the value in the 0 to 1 range, so choice 2 of a parameter with choices 0 to 3 goes in
    // as 2 / 3 = 0.667. An index out of range does nothing.
    void Plugin::setParameter (int index, float normalised)
    {
        if (auto* param = impl->instance->getParameters()[index])
        {
            // The gesture pair makes each call one complete edit, as if a user had touched and let
            // go of the control.
            param->beginChangeGesture();
            param->setValueNotifyingHost (normalised);
            param->endChangeGesture();
        }
    }

    // Formats a value without setting it, so the parameter keeps its current one. An index out of
    // range gives an empty string.
    std::string Plugin::textForValue (int index, float normalised) const
    {
        auto* param = impl->instance->getParameters()[index];
        return param != nullptr ? param->getText (normalised, 256).toStdString() : std::string();
    }

    // The reverse of textForValue(), also without setting anything. The 0.0 for an index out of
    // range is a legal value too, so check the index first if the difference matters.
    float Plugin::valueForText (int index, const std::string& text) const
    {
        auto* param = impl->instance->getParameters()[index];
        return param != nullptr ? param->getValueForText (juce::String (text)) : 0.0f;
    }

    bool Plugin::supportsDoublePrecision() const { return impl->instance->supportsDoublePrecisionProcessing(); }

    static juce::AudioChannelSet setFor (int channels)
    {
        return channels == 1 ? juce::AudioChannelSet::mono()
             : channels == 2 ? juce::AudioChannelSet::stereo()
                             : juce::AudioChannelSet::discreteChannels (channels);
    }

    // Const to the caller, yet it stops the instance, tries the layout and starts it again, so it
    // must not overlap with process(). An input count of 0 means a disabled input bus, as for an
    // instrument.
    bool Plugin::isLayoutSupported (int inputChannels, int outputChannels) const
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (inputChannels > 0 ? setFor (inputChannels) : juce::AudioChannelSet::disabled());
        layout.outputBuses.add (setFor (outputChannels));
        // Ask the plug-in itself: a hosted VST3 answers only through setBusArrangements.
        auto& instance = *impl->instance;
        const auto previous = instance.getBusesLayout();
        instance.releaseResources();
        // Reading the layout back catches a plug-in that accepts the call but settles on another
        // arrangement.
        const bool accepted = instance.setBusesLayout (layout) && instance.getBusesLayout() == layout;
        // Puts the old layout back and prepares at the old rate and block size, so that processing
        // can go on as before the question.
        instance.setBusesLayout (previous);
        instance.prepareToPlay (instance.getSampleRate(), impl->blockSize);
        return accepted;
    }

    // Sets layout, precision, rate and block size in that order, since buses and precision may
    // change only while the instance is released. When the layout is refused it returns false with
    // the recorded settings unchanged and the instance still released.
    bool Plugin::prepare (double sampleRate, int blockSize, int channels, bool doublePrecision)
    {
        auto& instance = *impl->instance;
        instance.releaseResources();

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (setFor (channels));
        layout.outputBuses.add (setFor (channels));
        if (! instance.setBusesLayout (layout))
            return false;

        impl->blockSize = blockSize;
        impl->channels = channels;
        // Records what was really set up: a request for double precision ends as false when the
        // plug-in cannot do it.
        impl->doublePrecision = doublePrecision && instance.supportsDoublePrecisionProcessing();
        instance.setProcessingPrecision (impl->doublePrecision ? juce::AudioProcessor::doublePrecision
                                                               : juce::AudioProcessor::singlePrecision);
        // Stores the rate that getSampleRate() reports; isLayoutSupported() and the process()
        // overloads read it back when they prepare again.
        instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
        return true;
    }

    // Processes in place: the output replaces the samples in channels. The length comes from
    // channel 0, so the other channels must be at least as long, and the prepared block size must
    // be above 0 for the loop to advance.
    template <typename Sample>
    static void processWith (Plugin::Impl& impl, std::vector<std::vector<Sample>>& channels)
    {
        const int numChannels = (int) channels.size();
        const int total = numChannels > 0 ? (int) channels[0].size() : 0;
        std::vector<Sample*> pointers ((size_t) juce::jmax (numChannels, impl.channels));
        std::vector<Sample> spare ((size_t) impl.blockSize);

        // Cuts a long buffer to the prepared block size: 1200 frames at a block size of 512 run as
        // 512, 512 and 176. The transport is not moved between these pieces.
        for (int offset = 0; offset < total; offset += impl.blockSize)
        {
            const int n = juce::jmin (impl.blockSize, total - offset);
            // The plug-in expects a pointer for each prepared channel. With one channel passed to
            // a stereo setup, pointer 0 is the caller's data and pointer 1 the spare block, whose
            // output is dropped.
            for (size_t c = 0; c < pointers.size(); ++c)
                pointers[c] = (int) c < numChannels ? channels[c].data() + offset : spare.data();
            juce::AudioBuffer<Sample> buffer (pointers.data(), (int) pointers.size(), n);
            impl.midi.clear();
            impl.instance->processBlock (buffer, impl.midi);
        }
    }

    void Plugin::process (std::vector<std::vector<float>>& channels)
    {
        // The overload chooses the precision: a float call after a double one first prepares the
        // instance again with the same rate, block size and channels. That restarts the plug-in,
        // so mixing the overloads interrupts its running sound.
        if (impl->doublePrecision)
            prepare (impl->instance->getSampleRate(), impl->blockSize, impl->channels, false);
        processWith (*impl, channels);
    }

    void Plugin::process (std::vector<std::vector<double>>& channels)
    {
        if (! impl->doublePrecision)
            prepare (impl->instance->getSampleRate(), impl->blockSize, impl->channels, true);
        processWith (*impl, channels);
    }

    void Plugin::setTransport (const Transport& transport) { impl->playHead.transport = transport; }

    int Plugin::latencySamples() const { return impl->instance->getLatencySamples(); }

    std::vector<unsigned char> Plugin::saveState() const
    {
        juce::MemoryBlock block;
        impl->instance->getStateInformation (block);
        auto* bytes = static_cast<const unsigned char*> (block.getData());
        // Copies the bytes out, because block frees them on return.
        return { bytes, bytes + block.getSize() };
    }

    void Plugin::restoreState (const std::vector<unsigned char>& state)
    {
        impl->instance->setStateInformation (state.data(), (int) state.size());
    }

    // Opens the editor, lets it run, asks for a width of 1100 and reports the sizes before and
    // after. Without a display it skips the window but still measures the editor component.
    EditorReport Plugin::openEditor (int showMilliseconds)
    {
        EditorReport report;
        std::unique_ptr<juce::AudioProcessorEditor> editor (impl->instance->createEditorIfNeeded());
        if (editor == nullptr)
            return report;

        report.opened = true;

        const bool haveDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
                                 && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
        if (haveDisplay)
        {
            editor->setOpaque (true);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            report.onDesktop = editor->isOnDesktop();
        }

        pumpMessages (showMilliseconds);
        report.width = editor->getWidth();
        report.height = editor->getHeight();

        // Keeps the proportions: an editor of 1000 x 600 is asked for 1100 x 660. The size is read
        // back after a pump because the editor may settle on a different one.
        editor->setSize (1100, editor->getHeight() * 1100 / juce::jmax (1, editor->getWidth()));
        pumpMessages (showMilliseconds / 2);
        report.resizedWidth = editor->getWidth();
        report.resizedHeight = editor->getHeight();

        // The editor must go before the instance does; the pump after it handles what closing the
        // window left in the queue.
        editor.reset();
        pumpMessages (20);
        return report;
    }

    namespace
    {
        // Drives one open editor with faked input, taking positions in the editor's own
        // coordinates. Editor and display are borrowed and must outlive the session. Each action
        // flushes its requests, as Xlib would otherwise hold them back, and then pumps, so it
        // returns only after the editor has had time to react.
        class XEditorSession : public EditorSession
        {
        public:
            XEditorSession (juce::Component& editorToUse, Display* displayToUse,
                            std::function<bool()> hostFocusCheck = nullptr)
                : editor (editorToUse), display (displayToUse), hostFocus (std::move (hostFocusCheck)) {}

            bool hostHoldsTheFocus() override { return hostFocus != nullptr && hostFocus(); }

            int width() const override { return editor.getWidth(); }
            int height() const override { return editor.getHeight(); }

            void click (int x, int y) override
            {
                const auto p = editor.localPointToGlobal (juce::Point<int> (x, y));
                // Screen -1 means the screen the pointer is on. The pause after the move lets the
                // editor see the pointer arrive before the button goes down.
                XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
                XFlush (display);
                pump (60);
                XTestFakeButtonEvent (display, 1, True, CurrentTime);
                XFlush (display);
                pump (40);
                XTestFakeButtonEvent (display, 1, False, CurrentTime);
                XFlush (display);
                pump (60);
            }

            void typeText (const std::string& text) override
            {
                for (const auto c : text)
                {
                    const char name[2] = { c, 0 };
                    // Letters and digits are their own keysym names, while the space character is
                    // not and needs the constant.
                    const auto keysym = c == ' ' ? (KeySym) XK_space : XStringToKeysym (name);
                    const auto code = XKeysymToKeycode (display, keysym);
                    if (code == 0)
                        continue;
                    XTestFakeKeyEvent (display, code, True, CurrentTime);
                    XTestFakeKeyEvent (display, code, False, CurrentTime);
                    XFlush (display);
                    pump (40);
                }
            }

            // Takes X keysym names such as "Down". A name with no key on the keyboard returns
            // before a modifier goes down, so none is left held.
            void pressKey (const std::string& keysymName, bool control, bool shift) override
            {
                const auto code = XKeysymToKeycode (display, XStringToKeysym (keysymName.c_str()));
                if (code == 0)
                    return;
                const auto controlKey = XKeysymToKeycode (display, XK_Control_L);
                const auto shiftKey = XKeysymToKeycode (display, XK_Shift_L);
                if (control)
                    XTestFakeKeyEvent (display, controlKey, True, CurrentTime);
                if (shift)
                    XTestFakeKeyEvent (display, shiftKey, True, CurrentTime);
                // The key goes down and up between the modifiers, which are released in reverse
                // order, and one flush sends the whole chord.
                XTestFakeKeyEvent (display, code, True, CurrentTime);
                XTestFakeKeyEvent (display, code, False, CurrentTime);
                if (shift)
                    XTestFakeKeyEvent (display, shiftKey, False, CurrentTime);
                if (control)
                    XTestFakeKeyEvent (display, controlKey, False, CurrentTime);
                XFlush (display);
                pump (20);
            }

            void pump (int milliseconds) override { pumpMessages (milliseconds); }

            // Reads the root window at the editor's place, so the picture shows what is really on
            // the screen, including anything that covers the editor. Pixels come row by row from
            // the top left. If the read fails they are all 0 and the kept image is black.
            std::vector<unsigned int> screenshot() override
            {
                const auto origin = editor.getScreenPosition();
                const int w = editor.getWidth(), h = editor.getHeight();
                std::vector<unsigned int> pixels ((size_t) (w * h), 0);
                last = juce::Image (juce::Image::RGB, w, h, true);

                if (auto* image = XGetImage (display, DefaultRootWindow (display), origin.x, origin.y,
                                             (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap))
                {
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                        {
                            const auto rgb = (unsigned int) (XGetPixel (image, x, y) & 0xffffff);
                            pixels[(size_t) (y * w + x)] = rgb;
                            // The kept copy gets full alpha added, while the returned values hold
                            // the colour bits alone.
                            last.setPixelAt (x, y, juce::Colour (0xff000000u | rgb));
                        }
                    XDestroyImage (image);
                }
                return pixels;
            }

            // Writes the picture of the last screenshot() call and returns false if there was
            // none.
            bool saveScreenshot (const std::string& pngPath) override
            {
                juce::File file (pngPath);
                // JUCE's file stream appends to an existing file, so an old picture has to go
                // first.
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat png;
                return out.openedOk() && last.isValid() && png.writeImageToStream (last, out);
            }

            void drag (int x, int y, int toX, int toY) override
            {
                constexpr int steps = 12;
                moveTo (x, y);

                // The first step goes out with the press, so that a slow machine cannot take the
                // press for a long one (which opens the row's menu) before it sees the move.
                XTestFakeButtonEvent (display, 1, True, CurrentTime);
                // Multiplying before dividing keeps the integer steps even and makes the last one
                // exact: from 10 to 50, step 1 goes to 13 and step 12 to 50.
                for (int step = 1; step <= steps; ++step)
                    moveTo (x + (toX - x) * step / steps, y + (toY - y) * step / steps);
                button (1, false);
                pump (200);
            }

            void rightClick (int x, int y) override
            {
                moveTo (x, y);
                button (3, true);
                button (3, false);
                pump (60);
            }

        private:
            void moveTo (int x, int y)
            {
                const auto p = editor.localPointToGlobal (juce::Point<int> (x, y));
                XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
                XFlush (display);
                pump (30);
            }

            void button (unsigned int which, bool down)
            {
                XTestFakeButtonEvent (display, which, down ? True : False, CurrentTime);
                XFlush (display);
                pump (40);
            }

            // The editor is owned by runEditorScriptIn(), which destroys it after the script has
            // returned.
            juce::Component& editor;
            Display* display;
            std::function<bool()> hostFocus;
            juce::Image last;
        };
    }

    namespace
    {
        // The window a desktop host gives a plug-in to live in, with what a window manager and
        // the host's toolkit do on a click: the host's top window at (0, 0) of the screen, a 1 x 1
        // focus window inside it that holds the X input focus (as GTK keeps one), a passive grab
        // of the pointer buttons on the top window (a window manager's click-to-focus) that moves
        // the X focus to the top window before the click goes on to the window under the pointer,
        // and the toolkit's answer 30 ms later: the focus into its focus window once more. Runs a
        // thread of its own on a display connection of its own.
        class EmbeddingHostWindow
        {
        public:
            // If the display cannot be opened, the object stays without window or thread and
            // isOpen() returns false.
            EmbeddingHostWindow (int width, int height)
            {
                display = XOpenDisplay (nullptr);
                if (display == nullptr)
                    return;

                const auto root = DefaultRootWindow (display);
                top = XCreateSimpleWindow (display, root, 0, 0, (unsigned int) width, (unsigned int) height, 0, 0, 0);
                XSetWindowAttributes attributes {};
                // At (-1, -1) with a size of 1 x 1 it lies outside the visible part of its parent,
                // so it can hold the focus without taking clicks.
                focusWindow = XCreateWindow (display, top, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
                XSelectInput (display, focusWindow, KeyPressMask | KeyReleaseMask);
                XMapWindow (display, focusWindow);
                XMapRaised (display, top);
                XSync (display, False);
                // The X server refuses to focus a window that is not viewable yet, so the focus
                // call has to wait for the mapping.
                waitUntilViewable();
                XSetInputFocus (display, focusWindow, RevertToParent, CurrentTime);
                // The grab on the top window also catches clicks on windows inside it, the
                // plug-in's among them. GrabModeSync freezes the pointer until run() lets the
                // click go on.
                XGrabButton (display, AnyButton, AnyModifier, top, False, ButtonPressMask,
                             GrabModeSync, GrabModeAsync, None, None);
                XSync (display, False);
                // Started last, when the windows, the focus and the grab that run() works with are
                // in place.
                thread = std::thread ([this] { run(); });
            }

            ~EmbeddingHostWindow()
            {
                // The thread uses the display until it ends, so it is joined before the connection
                // closes. Destroying the top window takes the focus window with it.
                stop = true;
                if (thread.joinable())
                    thread.join();
                if (display != nullptr)
                {
                    XDestroyWindow (display, top);
                    XCloseDisplay (display);
                }
            }

            bool isOpen() const { return display != nullptr; }

            // Whether the focus window holds the X input focus.
            bool holdsTheFocus() const
            {
                ::Window focused = 0;
                int revert = 0;
                XGetInputFocus (display, &focused, &revert);
                return focused == focusWindow;
            }
            ::Window window() const { return top; }

        private:
            void waitUntilViewable()
            {
                // Waits at most about a second, 200 times 5 ms, and then carries on either way.
                for (int i = 0; i < 200; ++i)
                {
                    XWindowAttributes a {};
                    if (XGetWindowAttributes (display, top, &a) && a.map_state == IsViewable)
                        return;
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            }

            void run()
            {
                using clock = std::chrono::steady_clock;
                // The maximum time means that no answer is due.
                auto toolkitAnswerAt = clock::time_point::max();
                while (! stop)
                {
                    // Checks for events without blocking, so that the stop flag and the delayed
                    // answer are noticed within a few milliseconds.
                    while (XPending (display) > 0)
                    {
                        XEvent event;
                        XNextEvent (display, &event);
                        if (event.type == ButtonPress)
                        {
                            // The focus moves before the frozen click is replayed, and requests on
                            // one connection run in order, so the plug-in gets the click when the
                            // focus has already left the focus window.
                            XSetInputFocus (display, top, RevertToParent, event.xbutton.time);
                            XAllowEvents (display, ReplayPointer, event.xbutton.time);
                            XFlush (display);
                            // Another click within the 30 ms moves the answer back, so a quick
                            // series gets one answer after its last click.
                            toolkitAnswerAt = clock::now() + std::chrono::milliseconds (30);
                        }
                    }

                    if (clock::now() >= toolkitAnswerAt)
                    {
                        toolkitAnswerAt = clock::time_point::max();
                        XSetInputFocus (display, focusWindow, RevertToParent, CurrentTime);
                        XFlush (display);
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            }

            Display* display = nullptr;
            ::Window top = 0, focusWindow = 0;
            std::atomic<bool> stop { false };
            std::thread thread;
        };
    }

    bool Plugin::runEditorScript (const std::function<void (EditorSession&)>& script)
    {
        return runEditorScriptIn (false, script);
    }

    bool Plugin::runEmbeddedEditorScript (const std::function<void (EditorSession&)>& script)
    {
        return runEditorScriptIn (true, script);
    }

    // Returns true only if the script ran; no display, no XTest extension, no editor or no host
    // window gives false. The script runs inside this call with the editor open, so a script may
    // open another plug-in's editor and keep both on the screen.
    bool Plugin::runEditorScriptIn (bool embedded, const std::function<void (EditorSession&)>& script)
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return false;

        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        bool ran = false;
        if (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (impl->instance->createEditorIfNeeded());
            std::unique_ptr<EmbeddingHostWindow> host;
            if (editor != nullptr && embedded)
            {
                // The editor sits at the top left, so the extra height leaves a strip below it
                // that belongs to the host and can be clicked as such.
                host = std::make_unique<EmbeddingHostWindow> (editor->getWidth(), editor->getHeight() + hostStripHeight);
                // Dropping the editor here skips the script below, so a failed host window is
                // reported as false.
                if (! host->isOpen())
                    editor.reset();
            }

            if (editor != nullptr)
            {
                editor->setOpaque (true);
                editor->addToDesktop (0, host != nullptr ? (void*) host->window() : nullptr);
                editor->setTopLeftPosition (0, 0);
                editor->setVisible (true);
                // Gives the window time to appear and draw before the script sends its first
                // input.
                pumpMessages (400);

                XEditorSession session (*editor, display, [&host] { return host != nullptr && host->holdsTheFocus(); });
                script (session);
                ran = true;

                // The editor's window is a child of the host window, and host, declared later,
                // would be destroyed first on leaving the scope. Closing the editor here keeps the
                // parent alive until its child is gone.
                editor.reset();
                pumpMessages (20);
            }
        }

        XCloseDisplay (display);
        return ran;
    }

    std::vector<unsigned char> Plugin::saveProcessorState() const
    {
        return processorStateOf (saveState());
    }

    // Unpacks JUCE's saved state: binary XML whose IComponent child holds the processor's own
    // bytes as text. Returns an empty vector when the data is not such XML, the child is absent or
    // the text does not decode.
    std::vector<unsigned char> Plugin::processorStateOf (const std::vector<unsigned char>& state)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size()))
        {
            if (auto* component = xml->getChildByName ("IComponent"))
            {
                juce::MemoryBlock block;
                // This is JUCE's own base64 form with the size in front, not the standard one, so
                // both directions have to go through MemoryBlock.
                if (block.fromBase64Encoding (component->getAllSubText()))
                {
                    auto* bytes = static_cast<const unsigned char*> (block.getData());
                    return { bytes, bytes + block.getSize() };
                }
            }
        }
        return {};
    }

    // The reverse of processorStateOf(): wraps the bare bytes in the XML that JUCE's VST3 host
    // reads. The element names must match what it looks for, and only the processor's part is
    // supplied, with no separate controller state.
    void Plugin::restoreProcessorState (const std::vector<unsigned char>& block)
    {
        juce::XmlElement state ("VST3PluginState");
        juce::MemoryBlock data (block.data(), block.size());
        state.createNewChildElement ("IComponent")->addTextElement (data.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (state, wrapped);
        impl->instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }
}
