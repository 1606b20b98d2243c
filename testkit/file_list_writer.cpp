/*
 * Writes a file list and, alongside it, the description file its entries point into. The tree
 * layout is computed first, because the header needs the root's record number and each entry its
 * links before they are written. Entries are then requested one at a time, and an entry's
 * description chain is added before the entry itself, which stores the chain's first record
 * number.
 */
#include "testkit/file_list_writer.h"

#include <memory>
#include <stdexcept>

#include "platform/runtime/little_endian.h"
#include "testkit/stream_file.h"

namespace qbx::testkit {

Bytes DirectoryHeaderBytes(const DirectoryHeaderSpec& header, int32_t root) {
    Bytes h(DirectoryHeaderSize);
    // The filler goes in first, so bytes that no field sets keep it. h[0] lies at file offset 12,
    // hence the added 12.
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = PatternByte(12 + i);
    PutI32(&h[0], header.root.value_or(root));
    h[12] = header.attribute;
    PutU32(&h[13], header.flags);
    PutText(&h[85], 170, header.directoryPath, "directory path");
    ApplyPatches(h.data(), h.size(), header.patches);
    return h;
}

Bytes FileEntryBytes(const FileSpec& file, TreeLinks links, int32_t extendedRecord) {
    Bytes e(FileEntrySize);
    for (std::size_t i = 0; i < e.size(); ++i) e[i] = PatternByte(i);
    PutI32(&e[1], links.left);
    PutI32(&e[5], links.right);
    // Text fields are spaced one byte wider than their limits: 17 + 1 + 12 = 30, 30 + 1 + 40 = 71,
    // 71 + 1 + 60 = 132.
    PutText(&e[17], 12, file.name, "file name");
    PutText(&e[30], 40, file.description, "one-line description");
    PutText(&e[71], 60, file.line1, "description line 1");
    PutText(&e[132], 60, file.line2, "description line 2");
    PutI32(&e[215], file.extendedRecord.value_or(extendedRecord));
    ApplyPatches(e.data(), e.size(), file.patches);
    return e;
}

std::filesystem::path DescriptionFilePathFor(const std::filesystem::path& listPath) {
    std::filesystem::path p = listPath;
    // replace_extension changes the path in place, so it works on a copy; a name without an
    // extension gains one.
    return p.replace_extension(".EDF");
}

TreeLayout WriteFileList(const std::filesystem::path& listPath, std::size_t count, const FileSource& entryAt,
                         const FileListOptions& options) {
    // A smaller start would overlap the directory header and make the fill length below negative,
    // which wraps to a huge size_t.
    if (options.dataStart < FileListDataStart) throw std::invalid_argument("a file list's data start is at least 268");
    if (options.recordSize == 0) throw std::invalid_argument("a file list's entries have at least one byte");
    TreeLayout layout(count, options.shape, options.scatter);

    std::unique_ptr<DescriptionFileWriter> edf;
    if (options.writeEdf)
        edf = std::make_unique<DescriptionFileWriter>(options.edfPath.value_or(DescriptionFilePathFor(listPath)),
                                                      options.edfHeader);
    StreamFile list(listPath);
    list.Write(RecordHeaderBytes(options.recordSize, options.dataStart, options.recordHeader));
    list.Write(DirectoryHeaderBytes(options.header, layout.Root()));
    list.WriteFill(0, static_cast<std::size_t>(options.dataStart - FileListDataStart));

    // Records count from 1 while indexes count from 0, so the layout translates between them. With
    // a count of 0 only the headers and fill are written.
    for (int32_t record = 1; static_cast<std::size_t>(record) <= count; ++record) {
        std::size_t index = layout.IndexAt(record);
        FileSpec file = entryAt(index);
        int32_t extended = 0;
        if (!file.extended.Empty()) {
            if (!edf) throw std::invalid_argument("an entry has an extended description but no NAME.EDF is written");
            extended = edf->Add(file.extended);
        }
        Bytes e = FileEntryBytes(file, layout.LinksOf(index), extended);
        // A record size of 300 adds 44 filler bytes that continue the pattern. A size of 200 skips
        // this loop and writes only the first 200 bytes, dropping the description link at 215.
        for (std::size_t i = e.size(); i < options.recordSize; ++i) e.push_back(PatternByte(i));
        list.Write(e.data(), options.recordSize);
    }
    list.Close();
    if (edf) edf->Close();
    return layout;
}

TreeLayout WriteFileList(const std::filesystem::path& listPath, const std::vector<FileSpec>& files,
                         const FileListOptions& options) {
    return WriteFileList(
        listPath, files.size(), [&](std::size_t i) { return files[i]; }, options);
}

}  // namespace qbx::testkit
