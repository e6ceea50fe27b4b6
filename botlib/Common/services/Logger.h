// The bot library's per-map log file: level tags, timestamps, indented blocks
// and an optional size limit. One global logger; statements write to it only
// while a file is open and their level is enabled.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

enum LogFlags : uint32_t
{
    LOG_INDENT = 1,
    LOG_UNDENT = 2,
    LOG_FLOW = 4,
    LOG_DATA = 8,
    LOG_INFO = 16,
    LOG_WARN = 32,
    LOG_ERR = 64,
    LOG_CRIT = 128,
    LOG_ALL = 0xFFFFFFFFu,
};

enum OutputFlags : uint32_t
{
    WRITE_FILE = 1,
    WRITE_LINE = 2,
    WRITE_DATE = 4,
    WRITE_TIME = 8,
    WRITE_TIMESTAMP = 12,
    WRITE_ALL = 15,
};

class Logger
{
  public:
    Logger();
    virtual ~Logger();

    void Start(const std::string& filename, bool reset);
    void Stop();
    bool LogStarted() const { return m_LogFile.is_open(); }
    bool IsEnabled(uint32_t level) const { return LogStarted() && (m_LogMask & level) != 0; }

    void LimitFileSize();
    const std::string& HeaderString(uint32_t level);

    void LogTex(uint32_t level, const char* text);
    void LogRaw(const std::string& text);
    void LogHex(const unsigned char* data, uint32_t count, uint32_t level);
    void Indent(const char* text, uint32_t level);
    void Undent(const char* text, uint32_t level);

    // a log statement: header, then the caller streams its message, then End
    std::ostream& BeginStatement(uint32_t level, const char* file, uint32_t line);
    void EndStatement();

    void SetFileSizeLimit(int32_t bytes) { m_FileSizeLimit = bytes; }
    void SetLogMask(uint32_t mask) { m_LogMask = mask; }
    uint32_t GetLogMask() const { return m_LogMask; }
    int32_t GetIndentCount() const { return m_IndentCount; }

  private:
    void EndLine();

    std::ofstream m_LogFile;
    std::string m_SourceFile;
    uint32_t m_SourceLine;
    int32_t m_IndentCount;
    int32_t m_IndentChars;
    int32_t m_FileSizeLimit;
    uint32_t m_LogMask;
    uint32_t m_OutMask;
    [[maybe_unused]] bool m_LineCharsFlag;
    std::string m_Header;
};

extern Logger g_Logger;
extern std::string g_FileName;

// Opens the library's log for the current map as the start-up does when the
// game asks for a log of logSizeKiB (nothing when it is 0 or less).
void StartLibraryLog(int32_t logSizeKiB);

class LogBlock
{
  public:
    explicit LogBlock(const char* name);
    ~LogBlock();
};

class LogFlow
{
  public:
    explicit LogFlow(const char* name);
    ~LogFlow();
};

#define BOTLOG_AT(level, msg)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (g_Logger.IsEnabled(level))                                                             \
        {                                                                                          \
            g_Logger.BeginStatement(level, __FILE__, __LINE__) << msg;                             \
            g_Logger.EndStatement();                                                               \
        }                                                                                          \
    } while (0)

#define LOGINFO(msg) BOTLOG_AT(LOG_INFO, msg)
#define LOGWARN(msg) BOTLOG_AT(LOG_WARN, msg)
#define LOGERR(msg)  BOTLOG_AT(LOG_ERR, msg)
#define LOGCRIT(msg) BOTLOG_AT(LOG_CRIT, msg)

#define BOTLOG_CONCAT2(a, b) a##b
#define BOTLOG_CONCAT(a, b)  BOTLOG_CONCAT2(a, b)
#define LOGBLOCK(name)       LogBlock BOTLOG_CONCAT(logBlock_, __LINE__)(name)
#define LOGFLOW(name)        LogFlow BOTLOG_CONCAT(logFlow_, __LINE__)(name)
