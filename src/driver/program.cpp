#include "driver/program.h"

#include <new>
#include <string>

namespace qbx {

Program::Program(Host& host)
    : host_(host),
      sys_(host.sys),
      paths_(sys_, host.env),
      files_(sys_, paths_),
      clock_(host.time),
      console_(video_, host.out, host.err, host.display),
      upper_(host.upper),
      overlays_(upper_),
      multitasker_(host.dos, clock_),
      reports_(console_, multitasker_),
      records_(files_, host.dos, multitasker_, reports_),
      config_(files_, records_, multitasker_, host.env, console_),
      expanded_(ExpandedMemoryPool::PagesFromEnvironment(host.env)),
      ems_(expanded_),
      blocks_(ems_, files_, host.heap),
      areas_(records_, blocks_, config_, files_, console_, host.heap, exits_),
      directory_(records_, areas_, files_),
      descriptions_(records_, blocks_, directory_),
      direct_(video_, console_, host.dos),
      popups_(direct_, console_),
      state_(files_),
      log_(files_, clock_, host.err, state_.LogFileName),
      fileUtilities_(files_, host.env),
      problems_(console_, log_, files_, state_.LogFileName),
      screens_(console_, direct_, clock_, state_),
      writer_(state_, fileUtilities_, descriptions_, wrapper_, console_),
      run_(state_, areas_, directory_, writer_, screens_, config_, host.heap, console_, host.keys),
      generator_(state_, areas_, config_, console_),
      automatic_(state_, areas_, directory_, run_, screens_, popups_, fileUtilities_, log_, clock_, files_,
                 console_, multitasker_, problems_),
      pick_(direct_, areas_, host.keys),
      field_(console_, host.keys),
      manual_(state_, screens_, popups_, pick_, field_, log_, fileUtilities_, directory_, run_, config_, console_,
              clock_, problems_),
      builder_(state_, areas_, generator_, pick_, fileUtilities_, log_, console_, host.keys),
      driver_(state_, console_, config_, areas_, blocks_, log_, fileUtilities_, host.env, generator_, automatic_,
              manual_, builder_, problems_, host.display) {}

// The modules start in this order; each step completes before the next begins.
void Program::StartUpSequence() {
    upper_.StartUp(exits_);
    overlays_.Run();
    log_.StartUp();
    multitasker_.DetectMultitasker();
    config_.InitBbsConfig();
    records_.StartUp(exits_);
    ems_.EmsDetect(exits_);
    blocks_.StartUp(exits_);
    descriptions_.StartUp();
    directory_.StartUp(exits_);
    direct_.InitScreen();
    popups_.StartUp();
    driver_.StartUp();
}

int Program::Run() {
    int code = 0;
    RuntimeError error;
    RuntimeError* failed = nullptr;
    try {
        StartUpSequence();
        driver_.Dispatch();
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (const RuntimeError& e) {
        error = e;
        failed = &error;
        code = e.number;
    } catch (const std::bad_alloc&) {
        error = {203, "heap"};
        failed = &error;
        code = 203;
    }
    if (host_.session != nullptr) host_.session->StopInterruptChecks();
    exits_.RunAll(code, failed);
    if (failed != nullptr) {
        console_.FinishMessages();
        console_.Message("Runtime error " + std::to_string(failed->number) + " at " + failed->place);
    }
    console_.FinishMessages();
    console_.Flush();
    return code & 0xFF;
}

}  // namespace qbx
