/*
 * Builds the modules on the host's services, starts them in order, runs the chosen mode and turns
 * any end it catches into an exit code. The constructor only wires and configures; Run answers the
 * command line first, then starts the modules, then dispatches. Ends travel as exceptions up to
 * Run, which runs the exit actions before it reports a run-time error.
 */
#include "driver/program.h"

#include <new>
#include <optional>
#include <string>

namespace qbx {

// Members are built in the order the header declares them, not the order written here. options_
// must come before console_, which reads allPath, and state_ before log_ and problems_, which are
// given its LogFileName.
Program::Program(Host& host)
    : host_(host),
      options_(ParseOptions(host.env.Arguments())),
      paths_(host.files, host.env),
      files_(host.files, paths_),
      clock_(host.time),
      // With the master list on standard output, the run's own messages go to standard error.
      console_(video_, options_.allPath == "-" ? host.err : host.out, host.err, host.display),
      upper_(host.upper),
      overlays_(upper_),
      multitasker_(host.dos, clock_),
      data_({.files = files_,
             .dos = host.dos,
             .waiter = multitasker_,
             .multitasker = multitasker_,
             .env = host.env,
             .console = console_,
             .heap = host.heap,
             .exits = exits_}),
      direct_(video_, console_, host.dos),
      popups_(direct_, console_),
      log_(files_, clock_, host.err, state_.LogFileName),
      fileUtilities_(files_, host.env),
      problems_(console_, log_, files_, state_.LogFileName),
      master_(files_, clock_, host.out, options_),
      runFiles_(files_, host.env),
      screens_(console_, direct_, clock_),
      context_{state_, console_, screens_, popups_, log_, problems_, fileUtilities_, clock_, options_, master_,
               formats_, runFiles_},
      run_(context_, data_, fileUtilities_, host.heap, host.keys),
      generator_(state_, data_.areas, data_.config, console_, options_, fileUtilities_),
      automatic_(context_, data_, run_, files_, multitasker_),
      pick_(direct_, data_.areas, host.keys),
      field_(console_, host.keys),
      manual_(context_, data_, run_, pick_, field_, host.keys),
      builder_(context_, data_, generator_, pick_, host.keys),
      driver_(context_, data_, host.env, host.display, options_, generator_, automatic_, manual_, builder_) {
    // A list's target another program holds is waited for as the BBS's files are.
    files_.SetReplacementWaiter(&multitasker_);
    // The master list, when asked for, is the first format added; the requested ones follow in the
    // order of the options.
    if (options_.allPath) formats_.Add(master_);
    const FormatServices services{files_, clock_, host.out, options_, console_, problems_};
    for (const FormatRequest& request : options_.formats) formats_.Add(request.make(services, request.value));
    data_.records.WriteBbsFiles = options_.WritesBbsFiles();
    console_.SetQuiet(options_.quiet);
    log_.SetWritesNothing(options_.dryRun);
    problems_.SetDryRun(options_.dryRun);
}

// The modules start in this order; each step completes before the next begins.
void Program::StartUpSequence() {
    upper_.StartUp(exits_);
    overlays_.Run();
    log_.StartUp();
    multitasker_.DetectMultitasker();
    // StartUp returns its error as a value; RunError throws it, so the screen and the driver are
    // not started after a failure.
    if (RuntimeError e = data_.StartUp(); e) RunError(e);
    direct_.InitScreen();
    popups_.StartUp();
    driver_.StartUp();
}

int Program::Run() {
    int code = 0;
    std::optional<RuntimeError> failed;
    try {
        // Turns the failures of the lower layers into ProgramExit, so the handlers below need not
        // know those types.
        EndingAsDecided([&] {
            driver_.AnswerCommandLine();
            StartUpSequence();
            driver_.Dispatch();
        });
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (const RuntimeError& e) {
        failed = e;
        code = e.number;
    } catch (const std::bad_alloc&) {
        failed = RuntimeError{203, "heap"};
        code = 203;
    }
    if (host_.session != nullptr) host_.session->StopInterruptChecks();
    // Both arguments go by reference: an exit action can replace the code or set an error, so the
    // error is reported only afterwards.
    RunExitActions(exits_, code, failed);
    if (failed) {
        console_.FinishMessages();
        console_.ErrorMessage("Runtime error " + std::to_string(failed->number) + " at " + failed->place);
    }
    console_.FinishMessages();
    console_.Flush();
    // Only the low eight bits are returned: 203 stays 203, 258 would become 2.
    return code & 0xFF;
}

}  // namespace qbx
