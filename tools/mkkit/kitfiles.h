// The kit's product data: the files below kit/ (devkit/, debug/, machine/, help/, books/), by their path from
// there with "/" separators ("devkit/source/C/SAMPLES/HELLO/HELLO.C").
//
// The build compiles a copy of them into the kit builder, so that `vyr` and `mkkit` need no
// source tree at run time; a directory can be read instead (mkkit --kit DIR).
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkkit {

class KitFiles {
public:
    // The copy compiled into the program.
    static KitFiles Embedded();
    // Reads every regular file below `dir` (the kit/ folder). Answers false with `error` set
    // when the directory cannot be read.
    static bool FromDirectory(const std::string& dir, KitFiles& out, std::string& error);

    void Add(std::string path, std::string data) { files_[std::move(path)] = std::move(data); }
    // The file at `path`, or nullptr.
    const std::string* Find(std::string_view path) const;
    // The paths below `folder` ("devkit/source"), in sorted order.
    std::vector<std::string> Below(std::string_view folder) const;
    bool Empty() const { return files_.empty(); }

private:
    std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace mkkit
