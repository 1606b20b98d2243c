#pragma once
// The test kit: writers of every BBS file the program reads, for unit tests, the
// end-to-end tests, the demo and the benchmarks. Everything is in qbx::testkit.
//
//   temp_dir.h               TempDir: a fresh directory and its files, removed at the end
//   file_bytes.h             whole-file reads and writes, patches, DOS time stamps,
//                            PatternByte (the filler of bytes nothing interprets)
//   config_writer.h          CONFIG.SL2 (ConfigSpec) and NODES.SL2
//   record_bytes.h           the 12-byte record file header and its overrides,
//                            counted-string fields, BytePatch for damaged records
//   tree_layout.h            TreeShape and TreeLayout: record numbers and links
//   area_list_writer.h       FILEDIR.SL2 / SUBBOARD.SL2 and their .SQX indexes
//   file_list_writer.h       an area's NAME.SL2 with its NAME.EDF, streamed
//   description_file_writer.h  NAME.EDF on its own: chains and damaged chains
//   description_encoder.h    EncodeDescriptionLine: plain line to stored bytes
//   command_file_writer.h    QBX.CF entries
//   demo_bbs.h               a whole BBS in a directory, SampleBbs()
#include "testkit/area_list_writer.h"
#include "testkit/command_file_writer.h"
#include "testkit/config_writer.h"
#include "testkit/demo_bbs.h"
#include "testkit/description_encoder.h"
#include "testkit/description_file_writer.h"
#include "testkit/file_bytes.h"
#include "testkit/file_list_writer.h"
#include "testkit/record_bytes.h"
#include "testkit/stream_file.h"
#include "testkit/temp_dir.h"
#include "testkit/tree_layout.h"
