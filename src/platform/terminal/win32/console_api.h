#pragma once
// The calls the terminal makes of the Windows console, behind an interface so that
// the keyboard, the session and the display choice run on records and answers that
// tests make (on Linux too). Windows's own implementation: windows_console.h.
//
// "The screen" is where the screen is drawn: standard output, or the console's own
// screen buffer (CONOUT$) where an interactive mode's output is redirected. "The
// input" is standard input: console input records when it is the console, else the
// bytes of a pipe or a file.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/display_choice.h"
#include "platform/terminal/win32/console_keys.h"

namespace qbx::win32 {

// The console's mode bits (GetConsoleMode / SetConsoleMode).
namespace input_mode {
inline constexpr uint32_t Processed = 0x0001;  // Ctrl-C is a control event, not a key
inline constexpr uint32_t Line = 0x0002;
inline constexpr uint32_t Echo = 0x0004;
inline constexpr uint32_t Window = 0x0008;     // size changes come as records
inline constexpr uint32_t Mouse = 0x0010;
inline constexpr uint32_t VirtualTerminal = 0x0200;  // keys as VT sequences
}  // namespace input_mode
namespace output_mode {
inline constexpr uint32_t Processed = 0x0001;
inline constexpr uint32_t WrapAtEol = 0x0002;
inline constexpr uint32_t VirtualTerminal = 0x0004;  // VT sequences are obeyed
}  // namespace output_mode

inline constexpr uint32_t Utf8CodePage = 65001;

// An input record, as far as the terminal uses it.
struct ConsoleRecord {
    enum class Kind { Key, Resize, Other };
    Kind kind = Kind::Other;
    ConsoleKeyEvent key;  // for Key
};

// The console's control events (SetConsoleCtrlHandler).
enum class CtrlEvent { CtrlC, CtrlBreak, Close, Logoff, Shutdown };

enum class ConsoleStream { Input, Screen };

class ConsoleApi {
public:
    virtual ~ConsoleApi() = default;

    // Whether the stream is a console (its mode can be read).
    virtual bool IsConsole(ConsoleStream s) const = 0;
    // Standard output is a console.
    virtual bool OutputIsConsole() const = 0;
    // For an interactive mode whose output is redirected: the screen becomes the
    // console's own screen buffer. False when there is none.
    virtual bool UseConsoleScreen() = 0;

    virtual bool GetMode(ConsoleStream s, uint32_t& mode) const = 0;
    virtual bool SetMode(ConsoleStream s, uint32_t mode) = 0;
    virtual uint32_t OutputCodePage() const = 0;
    virtual bool SetOutputCodePage(uint32_t cp) = 0;

    // Writes to the screen; false when it fails.
    virtual bool Write(std::u16string_view text) = 0;
    // The size of the screen's window; 0 x 0 when not known.
    virtual TerminalSize Size() const = 0;

    // The records waiting now, appended; never waits. False when the console's input
    // is gone (no record will come).
    virtual bool ReadRecords(std::vector<ConsoleRecord>& out) = 0;
    // Input that is no console: the bytes waiting now, at most `size`; never waits.
    // False at its end.
    virtual bool ReadBytes(uint8_t* buf, std::size_t size, std::size_t& got) = 0;
    // Until input may have arrived, at most `nanos` (-1: no limit), or Wake is called.
    virtual void Wait(int64_t nanos) = 0;
    // Ends a Wait at once, or the next one; may be called from any thread.
    virtual void Wake() = 0;
    // A coarse clock in milliseconds that is cheap to read.
    virtual int64_t TickMillis() const = 0;
};

}  // namespace qbx::win32
