// The log file writer. Every line: tag, optional source position, date, time,
// indent bars, message. The size limit restarts the file empty, without banner.
#include "Logger.h"

#include "BotSubsystems.h"
#include "Utils.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

// Until Start opens a file, LogStarted is false and the logging calls return without writing.
Logger g_Logger;
// Start replaces this name, and LimitFileSize reopens the file by it, so it has to keep naming the
// open log.
std::string g_FileName = "vexabot.log";

namespace
{
// This caps the bars printed in a header, not m_IndentCount itself, so deeper nesting still
// unwinds correctly.
const int MAX_INDENT = 1023;

// The whole value is matched, not its bits: a combination such as LOG_WARN | LOG_ERR gets the
// blank tag. Tags are two characters wide so the columns after them line up.
const char* LevelTag(uint32_t level)
{
    switch (level)
    {
    case LOG_INDENT:
        return "> ";
    case LOG_UNDENT:
        return "< ";
    case LOG_FLOW:
        return "F ";
    case LOG_DATA:
        return "D ";
    case LOG_INFO:
        return "I ";
    case LOG_WARN:
        return "W ";
    case LOG_ERR:
        return "E ";
    case LOG_CRIT:
        return "! ";
    case LOG_ALL:
        return "A ";
    default:
        return "  ";
    }
}

std::tm LocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    // The _r form fills the caller's own struct instead of the buffer that localtime shares across
    // the process.
    localtime_r(&now, &t);
    return t;
}

// the 24-character calendar text, without its line feed; English names
// whatever the process's time locale
std::string DateText()
{
    const std::tm t = LocalNow();
    char buf[64];
    if (!asctime_r(&t, buf))
        return std::string();
    std::string text = buf;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

// A limit of -1 means no limit. Until the setters are called, all levels pass and headers show
// date and time but no source position.
Logger::Logger()
    : m_SourceLine(0), m_IndentCount(0), m_IndentChars(4), m_FileSizeLimit(-1), m_LogMask(LOG_ALL),
      m_OutMask(WRITE_TIMESTAMP), m_LineCharsFlag(false)
{
}

Logger::~Logger()
{
    Stop();
}

// While a log is open the call is ignored, new name included; Stop has to come first to switch
// files. If the open fails the logger simply stays off, and Start can be called again.
void Logger::Start(const std::string& filename, bool reset)
{
    if (LogStarted())
        return;
    g_FileName = filename;
    const std::string date = DateText();
    // Error bits left by an earlier file are dropped before the stream is used again.
    m_LogFile.clear();
    m_LogFile.open(filename,
                   reset ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app);
    if (!m_LogFile.is_open())
        return;
    m_LogFile << "---------------- Log begins on " << date << " ---------------";
    EndLine();
}

void Logger::Stop()
{
    if (!LogStarted())
        return;
    const std::string date = DateText();
    // The limit is applied before the closing banner, so the banner survives a restart. Reopening
    // can fail, hence the second LogStarted test.
    LimitFileSize();
    if (!LogStarted())
        return;
    m_LogFile << "---------------- Log ends on " << date << " -----------------";
    EndLine();
    m_LogFile.close();
}

void Logger::EndLine()
{
    m_LogFile << '\n';
    // Flushing after each line hands it to the system at once, so a crash of the process does not
    // lose the last lines.
    m_LogFile.flush();
}

// Callers run this before writing, never in the middle of a line, so the file can pass the limit
// by what is written next. Since the file may be closed on return, LogTex, LogRaw and LogHex test
// LogStarted again.
void Logger::LimitFileSize()
{
    if (m_FileSizeLimit < 0 || !LogStarted() || m_LogFile.fail())
        return;
    const std::streamoff pos = m_LogFile.tellp();
    // With a limit of 1024, a position of 1024 keeps the file and 1025 restarts it.
    if (pos <= m_FileSizeLimit)
        return;
    m_LogFile.close();
    m_LogFile.clear();
    m_LogFile.open(g_FileName, std::ios::out | std::ios::trunc);
}

// The text is built in m_Header and returned by reference, so the next call overwrites it; stream
// or copy it first.
const std::string& Logger::HeaderString(uint32_t level)
{
    m_Header = LevelTag(level);
    char buf[64];
    if (m_OutMask & WRITE_FILE)
    {
        const size_t slash = m_SourceFile.rfind('\\');
        const std::string name =
            slash == std::string::npos ? m_SourceFile : m_SourceFile.substr(slash + 1);
        // Short names are padded on the left to 15 characters; longer ones are kept whole and push
        // the rest of the line right.
        if (name.size() < 15)
            m_Header += std::string(15 - name.size(), ' ');
        m_Header += name;
    }
    if (m_OutMask & WRITE_LINE)
    {
        // Four digits are a minimum: 42 prints as [0042] and 12345 as [12345].
        std::snprintf(buf, sizeof(buf), "[%04u]", m_SourceLine);
        m_Header += buf;
    }
    if (m_OutMask & (WRITE_DATE | WRITE_TIME))
    {
        // Date and time come from one clock reading, so they cannot disagree around midnight.
        const std::tm t = LocalNow();
        if (m_OutMask & WRITE_DATE)
        {
            std::snprintf(buf, sizeof(buf), "%02d/%02d ", t.tm_mon + 1, t.tm_mday);
            m_Header += buf;
        }
        if (m_OutMask & WRITE_TIME)
        {
            std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d ", t.tm_hour, t.tm_min, t.tm_sec);
            m_Header += buf;
        }
    }
    const int indent = m_IndentCount < MAX_INDENT ? m_IndentCount : MAX_INDENT;
    // A count of 8 with 4 characters per level gives "|   |   ". The test for a positive width
    // comes first because i % 0 is undefined.
    for (int i = 0; i < indent; ++i)
        m_Header += (m_IndentChars > 0 && i % m_IndentChars == 0) ? '|' : ' ';
    return m_Header;
}

void Logger::LogTex(uint32_t level, const char* text)
{
    if (!IsEnabled(level))
        return;
    LimitFileSize();
    if (!LogStarted())
        return;
    m_LogFile << HeaderString(level) << (text ? text : "");
    EndLine();
}

// Raw text has no level, so the log mask does not apply, and it gets no header.
void Logger::LogRaw(const std::string& text)
{
    if (!LogStarted())
        return;
    LimitFileSize();
    if (!LogStarted())
        return;
    m_LogFile << text;
    EndLine();
}

// Each row shows 20 bytes: columns 0 to 59 hold the hex pairs, 60 to 79 the text. A count of 45
// gives three rows, the last with 5 bytes and 15 "-- " fillers. The size limit is checked once, so
// a restart cannot split a dump.
void Logger::LogHex(const unsigned char* data, uint32_t count, uint32_t level)
{
    if (!data || !IsEnabled(level))
        return;
    LimitFileSize();
    if (!LogStarted())
        return;
    static const char digits[] = "0123456789ABCDEF";
    for (uint32_t start = 0; start < count; start += 20)
    {
        std::string line;
        for (int i = 0; i < 20; ++i)
            line += "-- ";
        line += std::string(20, '.');
        for (uint32_t i = 0; i < 20 && start + i < count; ++i)
        {
            const unsigned char b = data[start + i];
            // The third byte of a row, 0x41, puts '4' at column 6, '1' at 7 and 'A' at 62.
            line[3 * i] = digits[b >> 4];
            line[3 * i + 1] = digits[b & 0xF];
            line[60 + i] = (b >= 32 && b <= 127) ? static_cast<char>(b) : '.';
        }
        m_LogFile << HeaderString(level) << line;
        EndLine();
    }
}

void Logger::Indent(const char* text, uint32_t level)
{
    if (!IsEnabled(level))
        return;
    m_LogFile << HeaderString(level) << "+-  " << (text ? text : "");
    EndLine();
    // The count grows after the line is written and Undent shrinks it before writing, so the
    // opening and closing lines stand at the same depth.
    m_IndentCount += m_IndentChars;
}

void Logger::Undent(const char* text, uint32_t level)
{
    if (!IsEnabled(level))
        return;
    m_IndentCount -= m_IndentChars;
    if (m_IndentCount < 0)
        m_IndentCount = 0;
    m_LogFile << HeaderString(level) << "+-  " << (text ? text : "");
    EndLine();
}

// The caller checks IsEnabled first and calls EndStatement after its message, as BOTLOG_AT does;
// without that the line is neither ended nor flushed.
std::ostream& Logger::BeginStatement(uint32_t level, const char* file, uint32_t line)
{
    LimitFileSize();
    m_LogFile << HeaderString(level);
    // recorded after the header: a header shows the previous statement's position
    m_SourceFile = file ? file : "";
    m_SourceLine = line;
    return m_LogFile;
}

void Logger::EndStatement()
{
    EndLine();
}

LogBlock::LogBlock(const char* name)
{
    // The temporary string lives until the end of this full expression, so the pointer stays valid
    // throughout Indent. The destructor logs with LOG_UNDENT, a different bit, so the mask must
    // hold both bits or neither for the depth to balance.
    g_Logger.Indent((std::string("Begin block: ") + (name ? name : "")).c_str(), LOG_INDENT);
}

LogBlock::~LogBlock()
{
    g_Logger.Undent("", LOG_UNDENT);
}

LogFlow::LogFlow(const char* name)
{
    g_Logger.Indent(name, LOG_FLOW);
}

LogFlow::~LogFlow()
{
    g_Logger.Undent("", LOG_FLOW);
}

// The mod's "logs" folder when it exists, else the engine's log path, else the
// mod folder the library writes to: an unknown folder never means the root.
static std::filesystem::path LibraryLogFolder()
{
    std::error_code ec;
    const std::filesystem::path mod = Utils::GetModFolder();
    const std::filesystem::path logs = mod / "logs";
    // The error_code form reports a missing or unreadable folder as false instead of throwing.
    if (std::filesystem::is_directory(logs, ec))
        return logs;
    const char* logPath = g_EngineFuncs ? g_EngineFuncs->GetLogPath() : nullptr;
    if (logPath && *logPath)
        return logPath;
    return mod;
}

void StartLibraryLog(int32_t logSizeKiB)
{
    if (logSizeKiB <= 0)
        return;
    // The bound keeps the product inside int32: 1999999 * 1024 is 2047998976. A larger size leaves
    // the limit as it was, which is none by default.
    if (logSizeKiB <= 1999999)
        g_Logger.SetFileSizeLimit(logSizeKiB * 1024);

    // the map name comes from the server: it never adds folders to the path
    const char* map = g_EngineFuncs ? g_EngineFuncs->GetMapName() : nullptr;
    const std::string name = Utils::CleanFileName(map ? map : "");
    const std::filesystem::path folder = LibraryLogFolder();
    // With an empty folder, the other format would yield a path starting with "/". Both calls
    // append, so earlier sessions on the same map are kept.
    if (folder.empty())
        g_Logger.Start(std::string(filePath("vexabot_%s.log", name.c_str())), false);
    else
        g_Logger.Start(
            std::string(filePath("%s/vexabot_%s.log", folder.string().c_str(), name.c_str())),
            false);
}
