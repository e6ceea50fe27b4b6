// The file handle. Binary numbers are little-endian whatever the processor;
// packed numbers are 7-bit groups, low group first, the LAST byte carrying the
// high bit; text numbers end with one blank.
#include "File.h"

#include "FileSystem.h"
#include "Utils.h"

#include <physfs.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

// Moves values between memory and PhysicsFS files in one of two encodings, chosen when the file is
// opened. The plain number calls check IsOpen and then branch on m_TextMode: binary values go
// through the library's little-endian calls, text values through WriteText and ReadToken. Packed
// values keep the same byte form in both modes. The handle is stored with the library session it
// was opened in, and access depends on that session still running. Little in the data tells types
// apart, so a reader must ask for values in the order and mode in which they were written.
class File_Private
{
  public:
    PHYSFS_File* m_Handle = nullptr;
    uint32_t m_Session = 0;

    // the archive library closes every handle when it shuts down
    bool Valid() const
    {
        // The session number covers a restart: a handle opened in session 1 stays invalid in
        // session 2, although the library is running again.
        return m_Handle && FileSystem::IsStarted() && m_Session == FileSystem::Session();
    }
};

namespace
{
bool IsSeparator(unsigned char b)
{
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

// Printf's buffer, shared by all handles
char g_PrintfBuffer[8192];
} // namespace

File::File() : m_pFile(new File_Private), m_TextMode(false) {}

File::~File()
{
    Close();
}

bool File::OpenForRead(const char* name, FileMode mode)
{
    // Closing first lets one object be opened again for another file without leaking the earlier
    // handle.
    Close();
    m_TextMode = mode == Text;
    if (!FileSystem::IsStarted())
        return false;
    m_pFile->m_Handle = PHYSFS_openRead(name ? name : "");
    m_pFile->m_Session = FileSystem::Session();
    return IsOpen();
}

bool File::OpenForWrite(const char* name, FileMode mode, bool append)
{
    Close();
    m_TextMode = mode == Text;
    if (!FileSystem::IsStarted())
        return false;
    m_pFile->m_Handle =
        append ? PHYSFS_openAppend(name ? name : "") : PHYSFS_openWrite(name ? name : "");
    m_pFile->m_Session = FileSystem::Session();
    return IsOpen();
}

void File::Close()
{
    // A handle from an ended session was already closed by the library, so it is only forgotten
    // here.
    if (m_pFile->Valid())
        PHYSFS_close(m_pFile->m_Handle);
    m_pFile->m_Handle = nullptr;
}

bool File::IsOpen() const
{
    return m_pFile->Valid();
}

// Counts whole elements: with size 4 and count 3, 10 bytes read give 2. The two bytes left over
// have still been consumed.
uint32_t File::Read(void* buffer, uint32_t size, uint32_t count)
{
    if (!IsOpen() || size == 0 || count == 0)
        return 0;
    // Widened before multiplying, so a large size times count does not wrap at 32 bits.
    const uint64_t want = static_cast<uint64_t>(size) * count;
    const PHYSFS_sint64 got = PHYSFS_readBytes(m_pFile->m_Handle, buffer, want);
    return got <= 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(got) / size);
}

uint32_t File::Write(const void* buffer, uint32_t size, uint32_t count)
{
    if (!IsOpen() || size == 0 || count == 0)
        return 0;
    const uint64_t want = static_cast<uint64_t>(size) * count;
    const PHYSFS_sint64 put = PHYSFS_writeBytes(m_pFile->m_Handle, buffer, want);
    return put <= 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(put) / size);
}

// Appends to the text instead of replacing it, and starts at the current position, not at the
// beginning of the file.
uint32_t File::ReadWholeFile(std::string& text)
{
    if (!IsOpen())
        return 0;
    uint32_t total = 0;
    char block[4096];
    PHYSFS_sint64 got;
    while ((got = PHYSFS_readBytes(m_pFile->m_Handle, block, sizeof(block))) > 0)
    {
        text.append(block, static_cast<size_t>(got));
        total += static_cast<uint32_t>(got);
    }
    return total;
}

bool File::WriteText(const std::string& text)
{
    // Write returns 0 for a size of zero, so an empty text needs its own answer: success if the
    // file is open.
    if (text.empty())
        return IsOpen();
    // The whole text counts as one element, so a partial write gives 0 and is reported as failure.
    return Write(text.data(), static_cast<uint32_t>(text.size())) == 1;
}

template <typename T> bool File::WriteTextNumber(T v, bool space)
{
    std::ostringstream stream;
    // Default stream formatting keeps six significant digits of a float: 0.1234567 is written as
    // 0.123457. Binary mode keeps the exact bits.
    stream << v;
    std::string token = stream.str();
    if (space)
        token += ' ';
    return WriteText(token);
}

bool File::WriteInt8(uint8_t v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
    {
        // Text mode stores the byte as a character, not as digits: 65 becomes "A" and a blank. A
        // white character is dropped and leaves only the blank.
        const bool white =
            v == ' ' || v == '\t' || v == '\n' || v == '\v' || v == '\f' || v == '\r';
        std::string token;
        if (!white)
            token += static_cast<char>(v);
        token += ' ';
        return WriteText(token);
    }
    return Write(&v, 1) == 1;
}

bool File::WriteInt16(uint16_t v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return WriteTextNumber(static_cast<unsigned>(v), true);
    return PHYSFS_writeULE16(m_pFile->m_Handle, v) != 0;
}

bool File::WriteInt32(uint32_t v, bool spaceatend)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return WriteTextNumber(v, spaceatend);
    return PHYSFS_writeULE32(m_pFile->m_Handle, v) != 0;
}

bool File::WriteInt64(uint64_t v, bool spaceatend)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return WriteTextNumber(static_cast<unsigned long long>(v), spaceatend);
    return PHYSFS_writeULE64(m_pFile->m_Handle, v) != 0;
}

bool File::WriteFloat(float v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return WriteTextNumber(v, true);
    uint32_t bits;
    // Copies the bit pattern so that the float can use the same little-endian call as a 32-bit
    // integer.
    std::memcpy(&bits, &v, sizeof(bits));
    return PHYSFS_writeULE32(m_pFile->m_Handle, bits) != 0;
}

bool File::WriteString(const std::string& s)
{
    if (!IsOpen())
        return false;
    // Text mode adds neither length nor blank. The caller must write a separator before the next
    // value, or the two run together as one token.
    if (m_TextMode)
        return WriteText(s);
    // Binary strings are a 32-bit length followed by the bytes, without a terminator.
    if (!PHYSFS_writeULE32(m_pFile->m_Handle, static_cast<uint32_t>(s.size())))
        return false;
    return WriteText(s);
}

bool File::WriteNewLine()
{
    // The same two bytes are written in either mode; the text readers take both as separators.
    static const unsigned char crlf[2] = {13, 10};
    return Write(crlf, 1, 2) == 2;
}

// Formats into the shared buffer, so two threads must not be in here at once. Output beyond 8191
// characters is cut. In binary mode the text gets the length prefix of WriteString.
bool File::Printf(const char* format, ...)
{
    if (!IsOpen())
        return false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_PrintfBuffer, sizeof(g_PrintfBuffer), format, args);
    va_end(args);
    g_PrintfBuffer[sizeof(g_PrintfBuffer) - 1] = '\0';
    return WriteString(g_PrintfBuffer);
}

bool File::WritePacked(uint64_t v)
{
    if (!IsOpen())
        return false;
    // Ten groups of 7 bits are enough for 64 bits.
    unsigned char bytes[10];
    uint32_t count = 0;
    // 300 gives the low group 0x2C, then 2 with the end mark, 0x82. The loop runs at least once,
    // so 0 still produces one byte, 0x80.
    do
    {
        unsigned char b = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
        if (v == 0)
            b |= 0x80;
        bytes[count++] = b;
    } while (v != 0);
    return Write(bytes, count) == 1;
}

bool File::WriteIntPk(uint32_t v)
{
    return WritePacked(v);
}

bool File::WriteIntPk(uint64_t v)
{
    return WritePacked(v);
}

bool File::WriteSignIntPk(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    // Moves the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Without this, -1 would take five bytes.
    const uint32_t zigzag = (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u);
    return WritePacked(zigzag);
}

bool File::WriteStringPk(const std::string& s)
{
    if (!WritePacked(static_cast<uint32_t>(s.size())))
        return false;
    return WriteText(s);
}

bool File::ReadByte(unsigned char& b)
{
    return Read(&b, 1) == 1;
}

// Steps over the separator run; a run that ends the file needs no step back.
void File::SkipSeparators()
{
    unsigned char b;
    while (ReadByte(b))
    {
        if (!IsSeparator(b))
        {
            // The byte just read starts the next token, so the position goes back to it.
            PHYSFS_seek(m_pFile->m_Handle, static_cast<PHYSFS_uint64>(Tell() - 1));
            return;
        }
    }
}

// Succeeds on any open file, even with an empty token, as happens at the end of the file or on a
// leading separator. ReadTextNumber turns the empty token into a failure.
bool File::ReadToken(std::string& token)
{
    token.clear();
    if (!IsOpen())
        return false;
    unsigned char b;
    while (ReadByte(b))
    {
        if (IsSeparator(b))
        {
            SkipSeparators();
            break;
        }
        token += static_cast<char>(b);
    }
    return true;
}

template <typename T> bool File::ReadTextNumber(T& v)
{
    std::string token;
    if (!ReadToken(token) || token.empty())
        return false;
    return Utils::ConvertString<T>(token, v);
}

bool File::ReadInt8(uint8_t& v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return ReadTextNumber(v);
    return Read(&v, 1) == 1;
}

bool File::ReadInt16(uint16_t& v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return ReadTextNumber(v);
    // Read into a local first, so a failed binary read leaves v unchanged.
    PHYSFS_uint16 r;
    if (!PHYSFS_readULE16(m_pFile->m_Handle, &r))
        return false;
    v = r;
    return true;
}

bool File::ReadInt32(uint32_t& v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return ReadTextNumber(v);
    PHYSFS_uint32 r;
    if (!PHYSFS_readULE32(m_pFile->m_Handle, &r))
        return false;
    v = r;
    return true;
}

bool File::ReadInt64(uint64_t& v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
    {
        // uint64_t can be a different type of the same width, so text conversion goes through
        // unsigned long long, as in WriteInt64.
        unsigned long long r;
        if (!ReadTextNumber(r))
            return false;
        v = r;
        return true;
    }
    PHYSFS_uint64 r;
    if (!PHYSFS_readULE64(m_pFile->m_Handle, &r))
        return false;
    v = r;
    return true;
}

bool File::ReadFloat(float& v)
{
    if (!IsOpen())
        return false;
    if (m_TextMode)
        return ReadTextNumber(v);
    PHYSFS_uint32 bits;
    if (!PHYSFS_readULE32(m_pFile->m_Handle, &bits))
        return false;
    std::memcpy(&v, &bits, sizeof(v));
    return true;
}

bool File::ReadString(std::string& s)
{
    // a closed file leaves the string as it was
    if (!IsOpen())
        return false;
    s.clear();
    if (m_TextMode)
        return ReadToken(s);
    PHYSFS_uint32 n;
    if (!PHYSFS_readULE32(m_pFile->m_Handle, &n))
        return false;
    return ReadString(s, n);
}

bool File::ReadString(std::string& s, uint32_t n)
{
    if (!IsOpen())
        return false;
    // Nothing is read and s is not touched; ReadString without a length and ReadStringPk have
    // cleared it beforehand.
    if (n == 0)
        return true;
    // a length past the end of the file cannot be read: no buffer for it
    const int64_t left = FileLength() - Tell();
    // A negative rest means that length or position is unknown. The last test keeps n + 1 below
    // from wrapping to 0 where size_t has 32 bits.
    if (left < 0 || static_cast<uint64_t>(n) > static_cast<uint64_t>(left) ||
        static_cast<uint64_t>(n) >= std::numeric_limits<size_t>::max())
        return false;
    std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
    if (Read(buffer.data(), n) != 1)
        return false;
    // Takes the text up to the first zero byte, although all n bytes have been consumed.
    s.assign(buffer.data());
    return true;
}

// Works in text mode only. The separators after a line are skipped as one run, so blank lines
// vanish and the next line loses its leading blanks. False can also mean an empty line at the
// current position; EndOfFile tells the cases apart.
bool File::ReadLine(std::string& s)
{
    s.clear();
    if (!IsOpen() || !m_TextMode || EndOfFile())
        return false;
    unsigned char b;
    while (ReadByte(b))
    {
        if (b == '\n' || b == '\r')
        {
            SkipSeparators();
            break;
        }
        s += static_cast<char>(b);
    }
    return !s.empty();
}

// Values longer than their type's groups are refused rather than shifted out.
bool File::ReadPacked(uint64_t& v, int maxBytes)
{
    if (!IsOpen())
        return false;
    uint64_t value = 0;
    unsigned shift = 0;
    for (int i = 0; i < maxBytes; ++i)
    {
        unsigned char b;
        if (!ReadByte(b))
            return false;
        // The reverse of WritePacked: 0x2C gives 44, then 0x82 adds 2 << 7 = 256 and ends the
        // number at 300.
        value |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b & 0x80)
        {
            v = value;
            return true;
        }
        shift += 7;
    }
    return false;
}

bool File::ReadIntPk(uint32_t& v)
{
    uint64_t r;
    // Five groups of 7 bits cover a 32-bit value.
    if (!ReadPacked(r, 5))
        return false;
    v = static_cast<uint32_t>(r);
    return true;
}

bool File::ReadIntPk(uint64_t& v)
{
    return ReadPacked(v, 10);
}

bool File::ReadSignIntPk(int32_t& v)
{
    uint32_t u;
    if (!ReadIntPk(u))
        return false;
    // Undoes the zigzag step: 1 becomes 0 xor all ones, which is -1, and 2 becomes 1 xor 0, which
    // is 1.
    const uint32_t decoded = (u >> 1) ^ (0u - (u & 1u));
    std::memcpy(&v, &decoded, sizeof(v));
    return true;
}

bool File::ReadStringPk(std::string& s)
{
    s.clear();
    uint32_t n;
    if (!ReadIntPk(n))
        return false;
    return ReadString(s, n);
}

bool File::Seek(uint64_t position)
{
    return IsOpen() && PHYSFS_seek(m_pFile->m_Handle, position) != 0;
}

int64_t File::Tell() const
{
    return IsOpen() ? PHYSFS_tell(m_pFile->m_Handle) : -1;
}

bool File::EndOfFile() const
{
    // A closed file counts as ended, so loops that run until the end also stop there.
    return !IsOpen() || PHYSFS_eof(m_pFile->m_Handle) != 0;
}

int64_t File::FileLength() const
{
    return IsOpen() ? PHYSFS_fileLength(m_pFile->m_Handle) : -1;
}

bool File::Flush()
{
    return IsOpen() && PHYSFS_flush(m_pFile->m_Handle) != 0;
}

// With a buffer set, written bytes may stay in memory until Flush or Close.
bool File::SetBuffer(uint64_t size)
{
    return IsOpen() && PHYSFS_setBuffer(m_pFile->m_Handle, size) != 0;
}

std::string File::GetLastError() const
{
    // Asking PhysicsFS for the error also clears it, so a second call in a row returns "Unknown".
    const std::string error = FileSystem::LastError();
    return error.empty() ? std::string("Unknown") : error;
}
