#include "SigProc.h"

#include "FftPlanner.h"

#include <fftw3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

// The wisdom file: a stamp of the FFTW build and of the processor it was
// measured on, then FFTW's own wisdom text for each precision with its
// length and checksum:
//   tarvos2-fft-wisdom 1
//   fftw <fftw_version>
//   cpu <hash of the processor's model and feature flags>
//   double <bytes> <checksum>
//   <bytes of text>
//   float <bytes> <checksum>
//   <bytes of text>
// A file whose stamp or checksums do not match is ignored whole: plans are
// then measured afresh and the file is written again at the next save.

namespace sigproc {
namespace {

constexpr const char* magic = "tarvos2-fft-wisdom 1";
constexpr std::size_t largestFile = 8u << 20;

std::uint64_t fnv1a(const std::string& s, std::uint64_t h = 0xcbf29ce484222325ull)
{
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string hex(std::uint64_t v)
{
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// The processor's model and features: measured plans suit only the
// processor they were measured on.
std::string processorStamp()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line, model, flags;
    while (std::getline(in, line) && (model.empty() || flags.empty())) {
        if (model.empty() && line.rfind("model name", 0) == 0)
            model = line;
        else if (flags.empty() && line.rfind("flags", 0) == 0)
            flags = line;
    }
    return hex(fnv1a(flags, fnv1a(model)));
}

struct Owned
{
    void operator()(char* p) const { std::free(p); }
};

// What the file of that path held when it was read or written last: a save
// that would write the same again leaves it alone.
struct Known
{
    std::string path;
    std::string text;
};

Known& lastKnown()
{
    static Known* known = new Known;
    return *known;
}

std::string exportAll()
{
    std::unique_ptr<char, Owned> d(fftw_export_wisdom_to_string());
    std::unique_ptr<char, Owned> f(fftwf_export_wisdom_to_string());
    const std::string ds = d ? d.get() : "";
    const std::string fs = f ? f.get() : "";
    std::ostringstream out;
    out << magic << '\n'
        << "fftw " << fftw_version << '\n'
        << "cpu " << processorStamp() << '\n'
        << "double " << ds.size() << ' ' << hex(fnv1a(ds)) << '\n'
        << ds << "float " << fs.size() << ' ' << hex(fnv1a(fs)) << '\n'
        << fs;
    return out.str();
}

// One "<name> <bytes> <checksum>\n<bytes>" section from `at` on.
bool section(const std::string& file, std::size_t& at, const char* name, std::string& text)
{
    const std::size_t end = file.find('\n', at);
    if (end == std::string::npos)
        return false;
    std::istringstream head(file.substr(at, end - at));
    std::string word, sum;
    unsigned long long bytes = 0;
    if (!(head >> word >> bytes >> sum) || word != name || !head.eof())
        return false;
    at = end + 1;
    if (bytes > file.size() - at)
        return false;
    text = file.substr(at, static_cast<std::size_t>(bytes));
    at += static_cast<std::size_t>(bytes);
    return hex(fnv1a(text)) == sum;
}

bool line(const std::string& file, std::size_t& at, const std::string& expected)
{
    if (file.compare(at, expected.size(), expected) != 0 || file.size() <= at + expected.size()
        || file[at + expected.size()] != '\n')
        return false;
    at += expected.size() + 1;
    return true;
}

} // namespace

bool loadWisdom(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string file;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        file.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (file.size() > largestFile)
            return false;
    }
    std::size_t at = 0;
    std::string ds, fs;
    if (!line(file, at, magic) || !line(file, at, std::string("fftw ") + fftw_version)
        || !line(file, at, "cpu " + processorStamp()) || !section(file, at, "double", ds)
        || !section(file, at, "float", fs) || at != file.size())
        return false;
    std::lock_guard<std::mutex> guard(fftPlannerLock());
    // FFTW checks the text itself as it reads it and keeps what it had when
    // the text is refused.
    const bool ok = (ds.empty() || fftw_import_wisdom_from_string(ds.c_str()) != 0)
                    && (fs.empty() || fftwf_import_wisdom_from_string(fs.c_str()) != 0);
    if (ok)
        lastKnown() = {path, exportAll()};
    return ok;
}

bool saveWisdom(const std::string& path, const WisdomWriter& write)
{
    std::string text;
    {
        std::lock_guard<std::mutex> guard(fftPlannerLock());
        text = exportAll();
        if (lastKnown().path == path && text == lastKnown().text)
            return true;
    }
    if (write) {
        if (!write(path, text))
            return false;
        std::lock_guard<std::mutex> guard(fftPlannerLock());
        lastKnown() = {path, text};
        return true;
    }
    // Written beside the file and renamed over it: a reader never sees
    // half a file.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    std::lock_guard<std::mutex> guard(fftPlannerLock());
    lastKnown() = {path, text};
    return true;
}

} // namespace sigproc
