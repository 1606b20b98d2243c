#pragma once
// The configuration on a rig of its own, initialised as the program starts it.
#include "bbsconfig/bbs_config.h"
#include "bbsconfig/multitasker.h"
#include "platform/runtime/dos_clock.h"
#include "platform/runtime/time_source.h"
#include "support/rig.h"

namespace qbx::test {

struct ConfigOnRig {
    ConfigOnRig() { config.InitBbsConfig(); }

    Rig rig;
    FakeTimeSource time;
    DosClock clock{time};
    Multitasker mt{rig.dos, clock};
    BbsConfig config{rig.files, rig.records, mt, rig.env, rig.console};
};

}  // namespace qbx::test
