/*
 * Wires the data modules together and starts them in order, giving back an EMS error.
 */
#include "bbsdata/data_layer.h"

namespace qbx {

// Construction follows the header's declaration order, so a member must be declared after those
// passed to it.
DataLayer::DataLayer(const DataServices& s)
    : reports(s.console, s.waiter),
      records(s.files, s.dos, s.waiter, reports),
      config(s.files, records, s.multitasker, s.env, s.console),
      expanded(ExpandedMemoryPool::PagesFromEnvironment(s.env)),
      ems(expanded),
      blocks(ems, s.files, s.heap, s.console),
      areas(records, blocks, config, s.files, s.console, s.heap, s.exits),
      directory(records, areas, s.files),
      descriptions(records, blocks, directory),
      exits_(s.exits) {}

RuntimeError DataLayer::StartUp() {
    config.InitBbsConfig();
    records.StartUp(exits_);
    // On an error here the block store, descriptions and directory stay unstarted.
    if (RuntimeError e = ems.EmsDetect(exits_); e) return e;
    blocks.StartUp(exits_);
    descriptions.StartUp();
    directory.StartUp(exits_);
    return {};
}

}  // namespace qbx
