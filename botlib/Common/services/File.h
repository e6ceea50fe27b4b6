// A handle on one file of the virtual file system, moving values in a compact
// little-endian binary encoding or a blank-separated text encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Declares a file handle whose open call picks the encoding that the plain value calls then
// follow. The value calls report success as a bool, while raw reads and writes return the number
// of whole elements moved. Keeping the library handle behind a forward-declared type spares users
// of this header the PhysicsFS include.
class File_Private;

class File
{
  public:
    enum FileMode
    {
        Binary = 0,
        Text = 1,
    };

    File();
    // Must be defined where File_Private is complete, since unique_ptr deletes it there.
    ~File();
    // The destructor closes the handle, so it can have only one owner.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool OpenForRead(const char* name, FileMode mode);
    bool OpenForWrite(const char* name, FileMode mode, bool append = false);
    void Close();
    bool IsOpen() const;
    bool IsTextMode() const { return m_TextMode; }

    uint32_t Read(void* buffer, uint32_t size, uint32_t count = 1);
    uint32_t Write(const void* buffer, uint32_t size, uint32_t count = 1);
    uint32_t ReadWholeFile(std::string& text);

    bool WriteInt8(uint8_t v);
    bool WriteInt16(uint16_t v);
    // spaceatend matters in text mode only; without the blank, the next value joins this one.
    bool WriteInt32(uint32_t v, bool spaceatend = true);
    bool WriteInt64(uint64_t v, bool spaceatend = true);
    bool WriteFloat(float v);
    bool WriteString(const std::string& s);
    bool WriteNewLine();
    // The hidden this pointer is argument 1, so the format is 2.
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool WriteIntPk(uint32_t v);
    bool WriteIntPk(uint64_t v);
    bool WriteSignIntPk(int32_t v);
    bool WriteStringPk(const std::string& s);

    bool ReadInt8(uint8_t& v);
    bool ReadInt16(uint16_t& v);
    bool ReadInt32(uint32_t& v);
    bool ReadInt64(uint64_t& v);
    bool ReadFloat(float& v);
    bool ReadString(std::string& s);
    bool ReadString(std::string& s, uint32_t n);
    bool ReadLine(std::string& s);

    // Both widths share one encoding, so the 64-bit overload can also read values written by the
    // 32-bit one.
    bool ReadIntPk(uint32_t& v);
    bool ReadIntPk(uint64_t& v);
    bool ReadSignIntPk(int32_t& v);
    bool ReadStringPk(std::string& s);

    bool Seek(uint64_t position);
    int64_t Tell() const;
    bool EndOfFile() const;
    int64_t FileLength() const;
    bool Flush();
    bool SetBuffer(uint64_t size);
    std::string GetLastError() const;

  private:
    bool ReadByte(unsigned char& b);
    void SkipSeparators();
    bool ReadToken(std::string& token);
    bool WriteText(const std::string& text);
    template <typename T> bool ReadTextNumber(T& v);
    template <typename T> bool WriteTextNumber(T v, bool space);
    bool WritePacked(uint64_t v);
    bool ReadPacked(uint64_t& v, int maxBytes);

    std::unique_ptr<File_Private> m_pFile;
    // Set by each open call and kept after Close.
    bool m_TextMode;
};
