#include "platform/terminal/win32/console_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_console.h"
#include "platform/files/output_stream.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal_ends.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/runtime/time_source.h"

namespace qbx::win32 {
namespace {

using namespace control_keys;

class CountingPresenter final : public Presenter {
public:
    void Changed() override {}
    void Flush() override { ++flushes; }
    int flushes = 0;
};

// A console, its session and a keyboard on its input records or its bytes.
struct Rig {
    explicit Rig(bool records = true) {
        c.inputConsole = records;
        video.SetPresenter(&presenter);
        session = std::make_unique<ConsoleSession>(c);
        session->EnterRawMode();
        keys = std::make_unique<ConsoleKeyboard>(*session, time, records);
        keys->Attach(video, console);
    }
    std::vector<int> Read(int n) {
        std::vector<int> got;
        for (int i = 0; i < n; ++i) got.push_back(keys->ReadKey());
        return got;
    }
    FakeConsole c;
    FakeTimeSource time;
    VideoMemory video;
    StringOutput out;
    Console console{video, out, true};
    CountingPresenter presenter;
    std::unique_ptr<ConsoleSession> session;
    std::unique_ptr<ConsoleKeyboard> keys;
};

// The exit code the driver ends the run with when a read raises its end; -1 when it
// gives a key.
int EndCode(Keyboard& keys) {
    try {
        keys.ReadKey();
    } catch (const Interrupted&) {
        return 130;
    } catch (const InputEnded&) {
        return 1;
    }
    return -1;
}

// Records become keys in order: releases and modifiers alone give none, a key held
// down comes as often as it repeated, an extended key whole (0, then its scan code)
// and Alt with a key is an extended key that a plain read passes over, as on Linux.
TEST(ConsoleKeyboard, RecordsAreKeysInTheReadKeyForm) {
    Rig r;
    r.c.AddKey(KeyDown(0x10, 0x2A, 0, Shift));  // Shift alone
    r.c.AddKey(KeyDown('A', 0x1E, u'A', Shift));
    r.c.AddKey(KeyUp('A', 0x1E, u'A', Shift));
    r.c.AddKey(KeyDown(0x24, 0x47, 0, Enhanced));  // Home, the grey one
    r.c.AddResize();
    ConsoleKeyEvent held = KeyDown(0x28, 0x50, 0);  // Down, held
    held.repeatCount = 3;
    r.c.AddKey(held);
    r.c.AddKey(KeyDown(0x1B, 0x01, 0x1B));  // Esc, at once: no sequence to wait for
    r.c.AddKey(KeyDown(0x0D, 0x1C, u'\r'));
    r.c.AddKey(KeyDown('C', 0x2E, 0x03, LeftCtrl));
    r.c.AddKey(KeyDown(0xBA, 0x27, u'\x00e9'));  // a character of code page 437
    std::vector<int> got;
    EXPECT_NO_THROW(got = r.Read(13));
    EXPECT_EQ(got, (std::vector<int>{'A', 0, 0x47, 0, 0x50, 0, 0x50, 0, 0x50, 0x1B, 0x0D, 0x03, 0x82}));
    EXPECT_GT(r.presenter.flushes, 0) << "the screen is shown before a key is read";

    r.c.AddKey(KeyDown('X', 0x2D, u'x', LeftAlt));
    r.c.AddKey(KeyDown('F', 0x21, u'f', RightAlt));
    r.c.AddKey(KeyDown('Y', 0x15, u'y'));
    EXPECT_EQ(ReadPlainKey(*r.keys), 'y') << "Alt keys are passed over";
}

TEST(ConsoleKeyboard, AWalksLooksForAKeyAreThrottledPerTick) {
    Rig r;
    int looks = 0;
    while (!r.keys->KeyPressed() && looks < 100) ++looks;
    EXPECT_EQ(looks, 100);
    EXPECT_EQ(r.c.readCalls, 4) << "a few looks a tick ask the console";
    r.c.AddKey(KeyDown('Q', 0x10, u'q'));
    EXPECT_FALSE(r.keys->KeyPressed()) << "not within the same tick";
    r.c.tick = 1;
    EXPECT_TRUE(r.keys->KeyPressed());
    EXPECT_TRUE(r.keys->KeyPressed()) << "still waiting";
    EXPECT_EQ(r.keys->ReadKey(), 'q');
}

// Input that has ended ends the run (exit code 1) with its message instead of a wait
// for ever; on the console and on redirected input alike.
TEST(ConsoleKeyboard, TheEndOfTheInputEndsTheRun) {
    for (bool records : {true, false}) {
        Rig r(records);
        if (records) {
            r.c.AddKey(KeyDown('N', 0x31, u'n'));
        } else {
            r.c.AddBytes("n\n\x7f");
        }
        r.c.inputEnded = true;
        const std::vector<int> keys = records ? std::vector<int>{'n'} : std::vector<int>{'n', 0x0D, 0x08};
        EXPECT_EQ(r.Read(static_cast<int>(keys.size())), keys) << records;
        EXPECT_FALSE(r.keys->KeyPressed()) << records;
        EXPECT_EQ(EndCode(*r.keys), 1) << records;
        EXPECT_NE(r.out.text.find("quillbox: no more keyboard input (standard input has ended)."), std::string::npos)
            << records;
        EXPECT_FALSE(r.c.waitedInVain) << records;
    }
}

// Redirected input: every byte a key, Esc too, never the start of a sequence.
TEST(ConsoleKeyboard, RedirectedInputIsItsBytes) {
    Rig r(false);
    r.c.AddBytes("\x1b[A\r");
    r.c.inputEnded = true;
    EXPECT_EQ(r.Read(4), (std::vector<int>{0x1B, '[', 'A', 0x0D}));
}

// A Ctrl-C noted by the handler's thread while a read waits for a key ends that read:
// exit code 130, the orderly end.
TEST(ConsoleKeyboard, AControlEventEndsAWaitingRead) {
    for (bool records : {true, false}) {
        Rig r(records);
        std::thread handler([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            r.session->OnCtrlEvent(CtrlEvent::CtrlC);
        });
        EXPECT_EQ(EndCode(*r.keys), 130) << records;
        handler.join();
        EXPECT_FALSE(r.c.waitedInVain) << records;
    }
}

TEST(ConsoleKeyboard, AnInterruptIsSeenByAWalksLooksToo) {
    Rig r;
    r.session->OnCtrlEvent(CtrlEvent::CtrlC);
    EXPECT_THROW(r.keys->KeyPressed(), Interrupted);
}

// While the window is too small no key is taken; a size record that makes it large
// enough draws the screen anew, and the key typed meanwhile comes after.
TEST(ConsoleKeyboard, KeysTypedWhileTheWindowIsTooSmallComeAfterTheRedraw) {
    for (bool polling : {false, true}) {
        FakeConsole c;
        FakeTimeSource time;
        VideoMemory video;
        StringOutput lines, screen;
        ConsoleSession session(c);
        TerminalPresenter presenter(video, screen, time, &session);
        video.SetPresenter(&presenter);
        ConsoleKeyboard keys(session, time, true);
        Console console(video, lines, false);
        keys.Attach(video, console);
        console.ClrScr();
        console.Write("screen");
        presenter.Flush();
        c.size = {70, 20};
        c.AddResize();
        c.AddKey(KeyDown('K', 0x25, u'k'));
        // The first look takes the records: the window is too small now.
        c.tick = 1;
        EXPECT_FALSE(keys.KeyPressed());
        presenter.Flush();
        EXPECT_TRUE(presenter.Held()) << polling;
        EXPECT_NE(screen.text.find("(it is 70 x 20)"), std::string::npos) << polling;
        c.tick = 2;
        EXPECT_FALSE(keys.KeyPressed()) << "no key while held; " << polling;
        screen.text.clear();
        std::thread resizer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            c.size = {80, 25};
            c.AddResize();
        });
        int key = 0;
        if (polling) {
            for (int i = 0; i < 1000 && !keys.KeyPressed(); ++i) {
                c.tick += 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                presenter.Flush();
            }
        }
        key = keys.ReadKey();
        resizer.join();
        EXPECT_EQ(key, 'k') << polling;
        EXPECT_FALSE(presenter.Held()) << polling;
        EXPECT_NE(screen.text.find("screen"), std::string::npos) << "drawn anew; " << polling;
        EXPECT_FALSE(c.waitedInVain) << polling;
    }
}

}  // namespace
}  // namespace qbx::win32
