// The INI reader and writer. Byte classes drive the splitter: NUL ends the
// text, blanks/tabs/CR/LF are soft, '#', ';' and '!' start a comment, '='
// separates a key from its value.
#include "KeyValueIni.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

using namespace KEYVALUEINI;

// Loads INI text into sections and pairs and writes them back through a stream over memory or a
// file. On loading, Parse cuts a private copy of the text into lines, ProcessLine cuts each line
// into key and value by the byte table mHard, and KeyValueIni::ParseLine stores them in the
// current section. On saving, saveMem lets each section write itself into a growing memory stream
// and copies the result out. The table must be filled before Parse runs, and the parse buffer must
// outlive it.
InPlaceParser::InPlaceParser() : mMyAlloc(false), mData(nullptr), mLen(0), mQuoteChar('"')
{
    for (int i = 0; i < 256; ++i)
    {
        mHard[i] = ST_DATA;
        mHardString[i * 2] = static_cast<char>(i);
        mHardString[i * 2 + 1] = '\0';
    }
    // The loops in ProcessLine stop on the kind of a byte, not on a length, so the zero byte has
    // to be ST_EOS.
    mHard[0] = ST_EOS;
    mHard[static_cast<unsigned char>(' ')] = ST_SOFT;
    mHard[9] = ST_SOFT;
    mHard[13] = ST_SOFT;
    mHard[10] = ST_SOFT;
}

InPlaceParser::InPlaceParser(char* data, int32_t len) : InPlaceParser()
{
    SetSourceData(data, len);
}

InPlaceParser::~InPlaceParser()
{
    Release();
}

// Frees only what SetFile allocated; a buffer passed to SetSourceData stays with its caller.
// Clearing the fields keeps a later call from deleting twice.
void InPlaceParser::Release()
{
    if (mMyAlloc)
        delete[] mData;
    mMyAlloc = false;
    mData = nullptr;
    mLen = 0;
}

// The buffer is not copied. It must be writable, as Parse stores zeros in it, and end in a zero
// byte, as Parse does not look at len.
void InPlaceParser::SetSourceData(char* data, int32_t len)
{
    Release();
    mData = data;
    mLen = len;
}

// Leaves the parser without data when the file is missing, empty, too large or not read in full;
// Parse then returns 0.
void InPlaceParser::SetFile(const char* name)
{
    Release();
    FILE* fph = name ? std::fopen(name, "rb") : nullptr;
    if (!fph)
        return;
    std::fseek(fph, 0, SEEK_END);
    const long size = std::ftell(fph);
    std::fseek(fph, 0, SEEK_SET);
    if (size > 0 && size < INT32_MAX)
    {
        // The extra byte holds the terminator. Reading one item of size bytes yields 1 only when
        // the whole file arrived.
        char* data = new (std::nothrow) char[static_cast<size_t>(size) + 1];
        if (data && std::fread(data, static_cast<size_t>(size), 1, fph) == 1)
        {
            data[size] = '\0';
            mData = data;
            mLen = static_cast<int32_t>(size);
            mMyAlloc = true;
        }
        else
        {
            delete[] data;
        }
    }
    std::fclose(fph);
}

// ProcessLine treats hard bytes alike, so with this set "a(b" splits into a and b just as "a=b"
// does.
void InPlaceParser::DefaultSymbols()
{
    for (char c : {',', '=', '[', ']', '{', '}', '(', ')'})
        SetHard(static_cast<unsigned char>(c));
    SetComment('#');
}

// Blanks and tabs become plain data too, so a caller has to mark its soft bytes again afterwards.
void InPlaceParser::ClearHardAndSoft()
{
    for (int i = 0; i < 256; ++i)
        mHard[i] = ST_DATA;
    mHard[0] = ST_EOS;
}

// Overwrites line ends with zeros, so a text of several lines can be parsed only once. A nonzero
// callback result does not stop the loop; the last such result is returned.
int32_t InPlaceParser::Parse(InPlaceParserInterface* callback)
{
    if (!mData || !callback)
        return 0;
    int32_t result = 0;
    uint32_t lineno = 1;
    char* begin = mData;
    char* p = mData;
    while (*p)
    {
        if (*p == 13 || *p == 10)
        {
            *p = '\0';
            // For CR LF, p moves onto the second byte, so the pair counts as one line end and the
            // next line begins behind it.
            if (p[1] == 10)
                *++p = '\0';
            if (*begin)
            {
                const int32_t r = ProcessLine(lineno, begin, callback);
                if (r)
                    result = r;
            }
            ++lineno;
            begin = p + 1;
        }
        ++p;
    }
    // The last line may lack a line end, so it is handled here; ProcessLine drops it when it is
    // empty.
    const int32_t r = ProcessLine(lineno, begin, callback);
    if (r)
        result = r;
    return result;
}

// With the table KeyValueIni sets, "  a b = c = d ; x" gives key "a b" and value "c = d": the
// first '=' separates, later ones belong to the value.
int32_t InPlaceParser::ProcessLine(uint32_t lineno, char* line, InPlaceParserInterface* callback)
{
    while (Kind(*line) == ST_SOFT)
        ++line;
    if (Kind(*line) == ST_EOS || Kind(*line) == ST_COMMENT)
        return 0;

    const char* argv[2] = {line, nullptr};
    // Scanning from the second byte means a key has at least one byte, even if the line starts
    // with a hard one.
    char* p = line + 1;
    for (;;)
    {
        const SeparatorType kind = Kind(*p);
        if (kind == ST_EOS)
            break;
        if (kind == ST_COMMENT)
        {
            *p = '\0';
            break;
        }
        if (kind != ST_HARD)
        {
            ++p;
            continue;
        }
        // '=': the key ends here, without the soft bytes before it
        *p = '\0';
        for (char* q = p; q > line && Kind(q[-1]) == ST_SOFT; --q)
            q[-1] = '\0';
        ++p;
        while (Kind(*p) == ST_SOFT)
            ++p;
        // With nothing after the separator argv[1] stays null and the callback sees argc 1.
        if (Kind(*p) == ST_EOS)
            break;
        if (Kind(*p) == ST_COMMENT)
        {
            ++p;
            continue;
        }
        // the value: up to the end of the line or the first comment byte
        argv[1] = p;
        char* end = p;
        while (Kind(*end) != ST_EOS && Kind(*end) != ST_COMMENT)
            ++end;
        *end = '\0';
        while (end > p && Kind(end[-1]) == ST_SOFT)
            *--end = '\0';
        break;
    }
    // Both strings point into the parse buffer, so a callback must copy what it wants to keep.
    return callback->ParseLine(lineno, argv[1] ? 2 : 1, argv);
}

bool KeyValueSection::addKeyValue(const std::string& key, const std::string& value)
{
    for (KeyValue& kv : mKeys)
    {
        if (kv.mKey == key)
        {
            kv.mValue = value;
            return true;
        }
    }
    mKeys.emplace_back(key, value, 0);
    return true;
}

// Appends without searching, so repeated keys in a text stay separate pairs and are all saved
// again; locateValue finds the first.
void KeyValueSection::addKeyValue(const std::string& key, const std::string& value, uint32_t lineno)
{
    mKeys.emplace_back(key, value, lineno);
}

// A failed write does not end the loop; ok only gathers the results.
bool KeyValueSection::save(FILE_INTERFACE* stream) const
{
    bool ok = true;
    // The header gets no section line, so its pairs land in section 0 again when the text is
    // loaded.
    const bool named = mSection != "@HEADER";
    if (named)
        ok &= fi_fputs("[", stream) && fi_fputs(mSection.c_str(), stream) &&
              fi_fputs("]\r\n", stream);
    for (const KeyValue& kv : mKeys)
    {
        // "%-30s = %s" without a line-length limit, so nothing is cut
        ok &= fi_fputs(kv.mKey.c_str(), stream) != 0;
        // A 3-byte key gets 27 blanks, one of 30 bytes or more gets none. The parser strips this
        // padding as soft bytes.
        for (size_t n = kv.mKey.size(); n < 30; ++n)
            ok &= fi_fputc(' ', stream) != 0;
        ok &= fi_fputs(" = ", stream) && fi_fputs(kv.mValue.c_str(), stream) &&
              fi_fputs("\r\n", stream);
    }
    if (named || !mKeys.empty())
        ok &= fi_fputs("\r\n", stream) != 0;
    return ok;
}

KeyValueIni::KeyValueIni() : mCurrentSection(0)
{
    mSections.push_back(new KeyValueSection("@HEADER", 0));
}

// Failures show only in the section count: empty input leaves no section, oversized input or a
// failed allocation leaves just the header.
KeyValueIni::KeyValueIni(const char* mem, uint32_t len) : mCurrentSection(0)
{
    if (len == 0 || !mem)
        return;
    mSections.push_back(new KeyValueSection("@HEADER", 0));
    // the parser keeps lengths in 32-bit signed integers
    if (len >= static_cast<uint32_t>(INT32_MAX))
        return;
    char* copy = new (std::nothrow) char[static_cast<size_t>(len) + 1];
    if (!copy)
        return;
    // Parsing writes into the text, so the const input has to be copied.
    std::memcpy(copy, mem, len);
    copy[len] = '\0';
    mData.SetSourceData(copy, static_cast<int32_t>(len));

    // Clearing must come before the marks below, which it would wipe, and all marks before Parse.
    mData.ClearHardAndSoft();
    mData.SetSoft(' ');
    mData.SetSoft('\t');
    mData.SetSoft('\n');
    mData.SetSoft('\r');
    mData.SetComment('#');
    mData.SetComment(';');
    mData.SetComment('!');
    mData.SetHard('=');
    mData.Parse(this);
    // the parse copy is no longer needed
    mData.SetSourceData(nullptr, 0);
    // The parser does not own this block and has let go of it; ParseLine has already copied the
    // strings.
    delete[] copy;
}

KeyValueIni::~KeyValueIni()
{
    reset();
}

// Deletes the header as well, which ends the life of every section pointer handed out.
void KeyValueIni::reset()
{
    for (KeyValueSection* s : mSections)
        delete s;
    mSections.clear();
    mCurrentSection = 0;
}

// Returns 0 on every path, so Parse also returns 0 for an INI.
int32_t KeyValueIni::ParseLine(uint32_t lineno, int32_t argc, const char** argv)
{
    if (argc <= 0 || !argv[0])
        return 0;
    const char* key = argv[0];
    if (key[0] == '[')
    {
        // "[Main] text" gives "Main"; without a closing bracket the rest of the string is the
        // name.
        std::string name = key + 1;
        const size_t close = name.find(']');
        if (close != std::string::npos)
            name.erase(close);
        // A section that appears again, in whatever case, is continued: new pairs follow the
        // earlier ones, and the first spelling and line number stay.
        for (size_t i = 0; i < mSections.size(); ++i)
        {
            if (strcasecmp(mSections[i]->mSection.c_str(), name.c_str()) == 0)
            {
                mCurrentSection = static_cast<int32_t>(i);
                return 0;
            }
        }
        mSections.push_back(new KeyValueSection(name, lineno));
        mCurrentSection = static_cast<int32_t>(mSections.size() - 1);
        return 0;
    }
    // The range check matters after reset(), when index 0 has no section behind it. A key without
    // a value is stored with an empty string.
    if (mCurrentSection >= 0 && static_cast<size_t>(mCurrentSection) < mSections.size())
        mSections[static_cast<size_t>(mCurrentSection)]->addKeyValue(
            key, argc > 1 && argv[1] ? argv[1] : "", lineno);
    return 0;
}

// Compares names exactly, unlike ParseLine. The list holds pointers, so the returned one stays
// valid while more sections are added.
KeyValueSection* KeyValueIni::createKeyValueSection(const std::string& name, bool resetKeys)
{
    for (KeyValueSection* s : mSections)
    {
        if (s->mSection == name)
        {
            if (resetKeys)
                s->reset();
            return s;
        }
    }
    mSections.push_back(new KeyValueSection(name, 0));
    return mSections.back();
}

char* KeyValueIni::saveMem(uint32_t& len) const
{
    len = 0;
    FILE_INTERFACE* stream = fi_fopen("mem", "wmem", nullptr, 0);
    if (!stream)
        return nullptr;
    bool ok = true;
    for (const KeyValueSection* s : mSections)
        ok &= s->save(stream);
    uint32_t written = 0;
    void* data = fi_getMemBuffer(stream, written);
    char* result = nullptr;
    // A partly written text is never returned: one refused write makes the result null.
    if (ok && !stream->mFailed)
    {
        // Allocating at least one byte lets an empty text give a non-null block with len 0. The
        // block has no terminator, so readers must use len.
        result = new (std::nothrow) char[written ? written : 1];
        if (result)
        {
            if (written)
                std::memcpy(result, data, written);
            len = written;
        }
    }
    // Closing frees the stream's buffer, so the copy has to be finished first.
    fi_fclose(stream);
    return result;
}

KeyValueIni* createKeyValueIni()
{
    return new KeyValueIni;
}

// Needs at least one section besides the header: "a = 1" alone counts 1 and gives null, and
// sections still reports that 1.
KeyValueIni* loadKeyValueIni(const char* mem, uint32_t len, uint32_t& sections)
{
    sections = 0;
    KeyValueIni* ini = new KeyValueIni(mem, len);
    sections = static_cast<uint32_t>(ini->mSections.size());
    if (sections <= 1)
    {
        delete ini;
        return nullptr;
    }
    return ini;
}

void releaseKeyValueIni(KeyValueIni* ini)
{
    delete ini;
}

// Ignores case and takes the first match. keys and lineno are set only on a hit, so test the
// pointer before using them.
const KeyValueSection* locateSection(const KeyValueIni* ini, const char* name, uint32_t& keys,
                                     uint32_t& lineno)
{
    if (!ini || !name)
        return nullptr;
    for (const KeyValueSection* s : ini->mSections)
    {
        if (strcasecmp(s->mSection.c_str(), name) == 0)
        {
            keys = static_cast<uint32_t>(s->mKeys.size());
            lineno = s->mLineNo;
            return s;
        }
    }
    return nullptr;
}

// Index 0 is the header in a loaded INI, so named sections start at 1.
const KeyValueSection* getSection(const KeyValueIni* ini, uint32_t index, uint32_t& keys,
                                  uint32_t& lineno)
{
    if (!ini || index >= ini->mSections.size())
        return nullptr;
    const KeyValueSection* s = ini->mSections[index];
    keys = static_cast<uint32_t>(s->mKeys.size());
    lineno = s->mLineNo;
    return s;
}

const char* getSectionName(const KeyValueSection* section)
{
    return section ? section->mSection.c_str() : nullptr;
}

// The text belongs to the pair; changing the section's pairs can invalidate the pointer.
const char* locateValue(const KeyValueSection* section, const char* key, uint32_t& lineno)
{
    if (!section || !key)
        return nullptr;
    for (const KeyValue& kv : section->mKeys)
    {
        if (strcasecmp(kv.mKey.c_str(), key) == 0)
        {
            lineno = kv.mLineNo;
            return kv.mValue.c_str();
        }
    }
    return nullptr;
}

const char* getKey(const KeyValueSection* section, uint32_t index, uint32_t& lineno)
{
    if (!section || index >= section->mKeys.size())
        return nullptr;
    lineno = section->mKeys[index].mLineNo;
    return section->mKeys[index].mKey.c_str();
}

const char* getValue(const KeyValueSection* section, uint32_t index, uint32_t& lineno)
{
    if (!section || index >= section->mKeys.size())
        return nullptr;
    lineno = section->mKeys[index].mLineNo;
    return section->mKeys[index].mValue.c_str();
}

KeyValueSection* createKeyValueSection(KeyValueIni* ini, const char* name, bool reset)
{
    if (!ini || !name)
        return nullptr;
    return ini->createKeyValueSection(name, reset);
}

// An empty value is accepted, a null one is not.
bool addKeyValue(KeyValueSection* section, const char* key, const char* value)
{
    if (!section || !key || !value)
        return false;
    return section->addKeyValue(key, value);
}

void* saveKeyValueIniMem(const KeyValueIni* ini, uint32_t& len)
{
    len = 0;
    return ini ? ini->saveMem(len) : nullptr;
}

// The block came from new char[], so the cast restores the type that delete[] needs.
bool releaseIniMem(void* mem)
{
    if (!mem)
        return false;
    delete[] static_cast<char*>(mem);
    return true;
}

namespace KEYVALUEINI
{
namespace
{
const int32_t INITIAL_CAPACITY = 1000000;
const int64_t GROWTH = 2000000;

// false, changing nothing, when the bytes do not fit
bool WriteBytes(FILE_INTERFACE* stream, const void* data, size_t size)
{
    if (stream->mFph)
        return std::fwrite(data, 1, size, stream->mFph) == size;
    // Computed in 64 bits so that the sum cannot overflow the 32-bit position.
    const int64_t end = static_cast<int64_t>(stream->mLoc) + static_cast<int64_t>(size);
    // Only the stream's own block grows. With mLen 1000000, mLoc 999990 and 20 bytes to write, end
    // is 1000010 and the capacity becomes 3000000.
    if (end >= stream->mLen && stream->mMyAlloc)
    {
        int64_t capacity = static_cast<int64_t>(stream->mLen) + GROWTH;
        if (static_cast<int64_t>(size) > capacity)
            capacity = static_cast<int64_t>(size) + GROWTH;
        if (capacity <= INT32_MAX)
        {
            // When realloc fails the old block is still valid, so mData is replaced only on
            // success.
            char* grown =
                static_cast<char*>(std::realloc(stream->mData, static_cast<size_t>(capacity)));
            if (grown)
            {
                stream->mData = grown;
                stream->mLen = static_cast<int32_t>(capacity);
            }
        }
    }
    if (!stream->mData || end > stream->mLen)
        return false;
    std::memcpy(stream->mData + stream->mLoc, data, size);
    stream->mLoc = static_cast<int32_t>(end);
    return true;
}
} // namespace

// Chooses among three kinds of stream: "wmem" writes to memory, any other mode with mem reads from
// that memory, and the rest opens a file.
FILE_INTERFACE* fi_fopen(const char* name, const char* mode, void* mem, int32_t len)
{
    FILE_INTERFACE* stream = new FILE_INTERFACE;
    std::strncpy(stream->mName, name ? name : "", sizeof(stream->mName));
    // strncpy leaves no terminator when the name fills the array.
    stream->mName[sizeof(stream->mName) - 1] = '\0';
    if (mode && strcasecmp(mode, "wmem") == 0)
    {
        stream->mRead = false;
        if (mem && len > 0)
        {
            stream->mData = static_cast<char*>(mem);
            stream->mLen = len;
        }
        else
        {
            // Must come from malloc, because WriteBytes resizes it with realloc and fi_fclose uses
            // free.
            stream->mData = static_cast<char*>(std::malloc(INITIAL_CAPACITY));
            if (!stream->mData)
            {
                delete stream;
                return nullptr;
            }
            stream->mLen = INITIAL_CAPACITY;
            stream->mMyAlloc = true;
        }
        return stream;
    }
    if (mem)
    {
        stream->mData = static_cast<char*>(mem);
        stream->mLen = len;
        return stream;
    }
    stream->mFph = name && mode ? std::fopen(name, mode) : nullptr;
    if (!stream->mFph)
    {
        delete stream;
        return nullptr;
    }
    return stream;
}

// Memory supplied by the caller is left alone; the stream's own block is freed, and pointers from
// fi_getMemBuffer into it die here.
void fi_fclose(FILE_INTERFACE* stream)
{
    if (!stream)
        return;
    if (stream->mMyAlloc)
        std::free(stream->mData);
    if (stream->mFph)
        std::fclose(stream->mFph);
    delete stream;
}

// Memory reads deliver whole items only: with 10 bytes left, size 4 and count 3, two items are
// read and 2 bytes remain.
size_t fi_fread(void* buffer, size_t size, size_t count, FILE_INTERFACE* stream)
{
    if (!stream || size == 0)
        return 0;
    if (stream->mFph)
        return std::fread(buffer, size, count, stream->mFph);
    size_t done = 0;
    char* dest = static_cast<char*>(buffer);
    while (done < count &&
           static_cast<int64_t>(stream->mLoc) + static_cast<int64_t>(size) <= stream->mLen)
    {
        std::memcpy(dest + done * size, stream->mData + stream->mLoc, size);
        stream->mLoc += static_cast<int32_t>(size);
        ++done;
    }
    return done;
}

// Stops at the first item that does not fit and returns the number written before it. mFailed then
// stays set, so a writer can check once at the end.
size_t fi_fwrite(const void* data, size_t size, size_t count, FILE_INTERFACE* stream)
{
    if (!stream || size == 0)
        return 0;
    const char* src = static_cast<const char*>(data);
    size_t done = 0;
    for (; done < count; ++done)
    {
        if (!WriteBytes(stream, src + done * size, size))
        {
            stream->mFailed = true;
            break;
        }
    }
    return done;
}

size_t fi_fprintf(FILE_INTERFACE* stream, const char* format, ...)
{
    if (!stream)
        return 0;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    const size_t length = std::strlen(buffer);
    const size_t written = fi_fwrite(buffer, length, 1, stream);
    // a cut line is not reported as written
    if (n < 0 || static_cast<size_t>(n) >= sizeof(buffer))
    {
        stream->mFailed = true;
        return 0;
    }
    // fi_fwrite returns 0 for size 0, so empty text has to be counted as success separately.
    return written == 1 || length == 0 ? 1 : 0;
}

size_t fi_fputs(const char* text, FILE_INTERFACE* stream)
{
    if (!stream || !text)
        return 0;
    const size_t length = std::strlen(text);
    if (length == 0)
        return 1;
    return fi_fwrite(text, length, 1, stream) == 1 ? 1 : 0;
}

size_t fi_fputc(char c, FILE_INTERFACE* stream)
{
    return fi_fwrite(&c, 1, 1, stream) == 1 ? 1 : 0;
}

size_t fi_fflush(FILE_INTERFACE* stream)
{
    if (stream && stream->mFph)
        return static_cast<size_t>(std::fflush(stream->mFph));
    return 0;
}

size_t fi_ferror(FILE_INTERFACE* stream)
{
    if (stream && stream->mFph)
        return static_cast<size_t>(std::ferror(stream->mFph));
    return 0;
}

size_t fi_fseek(FILE_INTERFACE* stream, int32_t loc, int32_t mode)
{
    if (!stream)
        return 0;
    if (stream->mFph)
        return static_cast<size_t>(std::fseek(stream->mFph, loc, mode));
    if (mode == SEEK_END)
    {
        stream->mLoc = stream->mLen;
        return 0;
    }
    // A position equal to mLen is allowed; it is the end, where fi_feof turns true.
    if (mode == SEEK_SET && loc >= 0 && loc <= stream->mLen)
    {
        stream->mLoc = loc;
        return 1;
    }
    return 0;
}

size_t fi_ftell(FILE_INTERFACE* stream)
{
    if (!stream)
        return 0;
    if (stream->mFph)
        return static_cast<size_t>(std::ftell(stream->mFph));
    return static_cast<size_t>(stream->mLoc);
}

bool fi_feof(FILE_INTERFACE* stream)
{
    if (!stream)
        return true;
    if (stream->mFph)
        return std::feof(stream->mFph) != 0;
    return stream->mLoc >= stream->mLen;
}

// len is the current position, not the capacity, so seeking changes it. The stream keeps the
// buffer, and a later write may move it.
void* fi_getMemBuffer(FILE_INTERFACE* stream, uint32_t& len)
{
    len = 0;
    if (!stream || !stream->mData)
        return nullptr;
    len = static_cast<uint32_t>(stream->mLoc);
    return stream->mData;
}
} // namespace KEYVALUEINI
