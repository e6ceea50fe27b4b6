/*
 * Loads a whole file into memory, checks its ELF header, then walks the section table to collect
 * the names of the dynamic symbols it defines. Field offsets and widths are picked by the 32- or
 * 64-bit class read from the header. Failures come back as text in error, and ok turns true only
 * at the end, so callers must test it before using the rest.
 */
#include "elf_exports.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
const unsigned kShtDynsym = 11;
const unsigned kStbGlobal = 1, kStbWeak = 2;

class Reader
{
  public:
    Reader(const std::vector<unsigned char>& data, bool is64) : data_(data), is64_(is64) {}

    bool inRange(uint64_t off, uint64_t len) const
    {
        // Comparing against the space left avoids the wraparound that off + len could have: with
        // 100 bytes, offset 90 and length 20, 20 <= 10 fails.
        return off <= data_.size() && len <= data_.size() - off;
    }
    uint64_t u(uint64_t off, int size) const
    {
        uint64_t v = 0;
        // Starts at the highest byte because the data is little-endian: 3E 00 gives 0x003E, which
        // is 62.
        for (int i = size - 1; i >= 0; i--)
            v = (v << 8) | data_[off + i];
        return v;
    }
    uint64_t word(uint64_t off) const { return u(off, is64_ ? 8 : 4); }

  private:
    const std::vector<unsigned char>& data_;
    bool is64_;
};
} // namespace

ElfExports ReadElfExports(const std::string& path)
{
    ElfExports out;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty vector and also ends here. The magic is split in
    // two literals because E is a hex digit and would join the \x7f escape.
    if (data.size() < 52 || std::memcmp(data.data(),
                                        "\x7f"
                                        "ELF",
                                        4) != 0)
    {
        out.error = path + ": not an ELF file";
        return out;
    }
    bool is64 = data[4] == 2;
    if (data[5] != 1)
    {
        out.error = path + ": not little-endian";
        return out;
    }
    Reader r(data, is64);
    out.elfClass = is64 ? 64 : 32;
    out.machine = (unsigned)r.u(18, 2);
    uint64_t shoff = is64 ? r.u(40, 8) : r.u(32, 4);
    unsigned shentsize = (unsigned)r.u(is64 ? 58 : 46, 2);
    unsigned shnum = (unsigned)r.u(is64 ? 60 : 48, 2);
    if (!r.inRange(shoff, (uint64_t)shentsize * shnum))
    {
        out.error = path + ": section table out of range";
        return out;
    }
    auto section = [&](unsigned i, uint64_t* type, uint64_t* off, uint64_t* size, uint64_t* link,
                       uint64_t* entsize)
    {
        uint64_t s = shoff + (uint64_t)i * shentsize;
        *type = r.u(s + 4, 4);
        *off = r.word(s + (is64 ? 24 : 16));
        *size = r.word(s + (is64 ? 32 : 20));
        *link = r.u(s + (is64 ? 40 : 24), 4);
        *entsize = r.word(s + (is64 ? 56 : 36));
    };
    for (unsigned i = 0; i < shnum; i++)
    {
        uint64_t type, off, size, link, entsize;
        section(i, &type, &off, &size, &link, &entsize);
        // A zero entry size would keep the symbol loop from advancing, and link must be a valid
        // index before it selects the string table.
        if (type != kShtDynsym || entsize == 0 || link >= shnum || !r.inRange(off, size))
            continue;
        uint64_t stype, stroff, strsize, slink, sent;
        section((unsigned)link, &stype, &stroff, &strsize, &slink, &sent);
        if (!r.inRange(stroff, strsize))
            continue;
        // A partial entry at the end is ignored: 50 bytes of 24-byte entries give two symbols.
        for (uint64_t sym = off; sym + entsize <= off + size; sym += entsize)
        {
            uint64_t name = r.u(sym, 4);
            unsigned info = (unsigned)r.u(sym + (is64 ? 4 : 12), 1);
            unsigned shndx = (unsigned)r.u(sym + (is64 ? 6 : 14), 2);
            unsigned bind = info >> 4;
            // Section index 0 marks an import, which the file uses but does not define.
            if (shndx == 0 || (bind != kStbGlobal && bind != kStbWeak) || name >= strsize)
                continue;
            // The length is capped at the table's end, so an unterminated name cannot run past it.
            const char* s = (const char*)data.data() + stroff + name;
            out.defined.insert(std::string(s, strnlen(s, strsize - name)));
        }
    }
    out.ok = true;
    return out;
}
