// INI texts as ordered sections of ordered key/value pairs, parsed in place by
// a table-driven line splitter and written back through a memory or file
// stream. Section 0 is "@HEADER": the pairs before the first section line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Declares an INI store, the line parser that fills it and the stream that its text is written to.
// KeyValueIni is both owner and callback: it configures its InPlaceParser, runs it and receives
// each split line through ParseLine, adding pairs to the section that mCurrentSection selects. The
// free functions give the same objects a plain interface, in which sections and strings stay owned
// by the INI. Blocks of saved text belong to the caller and go back through releaseIniMem.
enum SeparatorType
{
    ST_DATA = 0,
    ST_HARD = 1,
    ST_SOFT = 2,
    ST_EOS = 3,
    ST_COMMENT = 4,
};

class InPlaceParserInterface
{
  public:
    // argc is 1 for a key alone and 2 with a value. The strings live in the parse buffer, so an
    // implementation copies what it keeps.
    virtual int32_t ParseLine(uint32_t lineno, int32_t argc, const char** argv) = 0;
    virtual ~InPlaceParserInterface() {}
};

class InPlaceParser
{
  public:
    InPlaceParser();
    InPlaceParser(char* data, int32_t len);
    ~InPlaceParser();
    InPlaceParser(const InPlaceParser&) = delete;
    InPlaceParser& operator=(const InPlaceParser&) = delete;

    void SetSourceData(char* data, int32_t len);
    void SetFile(const char* name);
    void DefaultSymbols();
    // The three setters overwrite one table entry, so a byte has one kind at a time and the last
    // call wins.
    void SetHard(unsigned char c) { mHard[c] = ST_HARD; }
    void SetSoft(unsigned char c) { mHard[c] = ST_SOFT; }
    void SetComment(unsigned char c) { mHard[c] = ST_COMMENT; }
    void ClearHardAndSoft();

    int32_t Parse(InPlaceParserInterface* callback);
    int32_t ProcessLine(uint32_t lineno, char* line, InPlaceParserInterface* callback);

  private:
    void Release();
    // Plain char may be signed; without the cast, bytes above 127 could give a negative index.
    SeparatorType Kind(char c) const { return mHard[static_cast<unsigned char>(c)]; }

    // True only for a buffer from SetFile, the one case in which Release deletes mData.
    bool mMyAlloc;
    char* mData;
    int32_t mLen;
    SeparatorType mHard[256];
    char mHardString[256 * 2];
    [[maybe_unused]] char mQuoteChar;
};

class KeyValue
{
  public:
    KeyValue(const std::string& key, const std::string& value, uint32_t lineno)
        : mLineNo(lineno), mKey(key), mValue(value)
    {
    }
    // 1-based line in the parsed text, or 0 for a pair added by code.
    uint32_t mLineNo;
    std::string mKey;
    std::string mValue;
};

namespace KEYVALUEINI
{
class FILE_INTERFACE;
}

class KeyValueSection
{
  public:
    KeyValueSection(const std::string& name, uint32_t lineno) : mLineNo(lineno), mSection(name) {}

    bool addKeyValue(const std::string& key, const std::string& value);
    void addKeyValue(const std::string& key, const std::string& value, uint32_t lineno);
    void reset() { mKeys.clear(); }
    // false when the stream refused part of the text
    bool save(KEYVALUEINI::FILE_INTERFACE* stream) const;

    // Line of the first section line with this name; 0 for the header and for sections made by
    // code.
    uint32_t mLineNo;
    std::string mSection;
    // Kept in insertion order, which is also the order of saving; keys may repeat.
    std::vector<KeyValue> mKeys;
};

class KeyValueIni : public InPlaceParserInterface
{
  public:
    KeyValueIni();
    KeyValueIni(const char* mem, uint32_t len);
    ~KeyValueIni() override;
    KeyValueIni(const KeyValueIni&) = delete;
    KeyValueIni& operator=(const KeyValueIni&) = delete;

    int32_t ParseLine(uint32_t lineno, int32_t argc, const char** argv) override;
    void reset();
    KeyValueSection* createKeyValueSection(const std::string& name, bool reset);
    // the whole INI as text in a new block of len bytes; null when any of it
    // could not be produced
    char* saveMem(uint32_t& len) const;

    // An index into mSections. It starts at 0, so pairs before the first section line go to the
    // header.
    int32_t mCurrentSection;
    // Owned here and deleted by reset(); pointers to sections are only lent out.
    std::vector<KeyValueSection*> mSections;
    InPlaceParser mData;
};

// plain function interface; each accepts null objects
KeyValueIni* createKeyValueIni();
// Returns null when the text has no section line that adds a section. The caller ends the result
// with releaseKeyValueIni.
KeyValueIni* loadKeyValueIni(const char* mem, uint32_t len, uint32_t& sections);
void releaseKeyValueIni(KeyValueIni* ini);
const KeyValueSection* locateSection(const KeyValueIni* ini, const char* name, uint32_t& keys,
                                     uint32_t& lineno);
const KeyValueSection* getSection(const KeyValueIni* ini, uint32_t index, uint32_t& keys,
                                  uint32_t& lineno);
const char* getSectionName(const KeyValueSection* section);
const char* locateValue(const KeyValueSection* section, const char* key, uint32_t& lineno);
const char* getKey(const KeyValueSection* section, uint32_t index, uint32_t& lineno);
const char* getValue(const KeyValueSection* section, uint32_t index, uint32_t& lineno);
KeyValueSection* createKeyValueSection(KeyValueIni* ini, const char* name, bool reset);
bool addKeyValue(KeyValueSection* section, const char* key, const char* value);
// The block is not zero-terminated; len gives its size, and releaseIniMem frees it.
void* saveKeyValueIniMem(const KeyValueIni* ini, uint32_t& len);
bool releaseIniMem(void* mem);

namespace KEYVALUEINI
{
class FILE_INTERFACE
{
  public:
    // When set, calls go to the C file; otherwise the stream works on mData.
    FILE* mFph = nullptr;
    char* mData = nullptr;
    // Size of the memory block: the readable length for a reader, the capacity for a writer.
    int32_t mLen = 0;
    // Next byte to read or write in memory, from 0 to mLen.
    int32_t mLoc = 0;
    bool mRead = true;
    char mName[512] = {};
    // Marks a block the stream allocated itself; only such a block may grow, and fi_fclose frees
    // it.
    bool mMyAlloc = false;
    // set by any write that did not fit
    bool mFailed = false;
};

FILE_INTERFACE* fi_fopen(const char* name, const char* mode, void* mem, int32_t len);
void fi_fclose(FILE_INTERFACE* stream);
size_t fi_fread(void* buffer, size_t size, size_t count, FILE_INTERFACE* stream);
size_t fi_fwrite(const void* data, size_t size, size_t count, FILE_INTERFACE* stream);
// Formats at most 2047 characters; longer output is cut, sets mFailed and returns 0.
size_t fi_fprintf(FILE_INTERFACE* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
size_t fi_fputs(const char* text, FILE_INTERFACE* stream);
size_t fi_fputc(char c, FILE_INTERFACE* stream);
size_t fi_fflush(FILE_INTERFACE* stream);
size_t fi_ferror(FILE_INTERFACE* stream);
size_t fi_fseek(FILE_INTERFACE* stream, int32_t loc, int32_t mode);
size_t fi_ftell(FILE_INTERFACE* stream);
bool fi_feof(FILE_INTERFACE* stream);
// Gives null and len 0 for a file stream, which has no memory block.
void* fi_getMemBuffer(FILE_INTERFACE* stream, uint32_t& len);
} // namespace KEYVALUEINI
