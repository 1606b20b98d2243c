#pragma once
// A format's text into a text file, through the file's buffer.
#include <string_view>

#include "driver/list_format.h"
#include "platform/files/text_file.h"

namespace qbx {

class TextFileSink final : public ListSink {
public:
    explicit TextFileSink(TextFile& file) : file_(file) {}
    void Write(std::string_view text) override { file_.Write(text); }

private:
    TextFile& file_;
};

}  // namespace qbx
