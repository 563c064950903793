// SAString and SAException, the text and the failure of the SQLAPI-shaped objects (SQLAPI.h),
// kept apart so that every layer of the fault database can throw the one exception its callers
// catch without seeing the objects above it.
//
//   SAString     a byte string that converts to and from const char* / std::string
//   SAException  every database failure; ErrText() tells what went wrong, ErrNativeCode() the
//                fault database's code (FmdbErrorCode.h) or a product's error number
//
// Results: nothing here fails (but std::bad_alloc).
#ifndef KORT_PLATFORM_FMDB_BASE_SAEXCEPTION_H
#define KORT_PLATFORM_FMDB_BASE_SAEXCEPTION_H

#include <exception>
#include <string>
#include <utility>

class SAString {
  public:
    SAString() = default;
    SAString(const char* text) : m_text(text == nullptr ? "" : text) {}
    SAString(std::string text) : m_text(std::move(text)) {}

    const char* GetMultiByteChars() const { return m_text.c_str(); }
    const char* c_str() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    size_t GetLength() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }

    SAString& operator+=(const SAString& more) {
        m_text += more.m_text;
        return *this;
    }

  private:
    std::string m_text;
};

inline bool operator==(const SAString& a, const SAString& b) { return a.str() == b.str(); }
inline bool operator==(const SAString& a, const char* b) { return a.str() == (b ? b : ""); }
inline bool operator==(const char* a, const SAString& b) { return b == a; }
inline bool operator!=(const SAString& a, const SAString& b) { return !(a == b); }
inline bool operator!=(const SAString& a, const char* b) { return !(a == b); }

class SAException : public std::exception {
  public:
    // nativeCode: the fault database's code (FmdbErrorCode.h) or a product's error number;
    // 0 where none applies.
    explicit SAException(SAString text, int nativeCode = 0)
        : m_text(std::move(text)), m_nativeCode(nativeCode) {}

    SAString ErrText() const { return m_text; }
    int ErrNativeCode() const { return m_nativeCode; }
    const char* what() const noexcept override { return m_text.c_str(); }

  private:
    SAString m_text;
    int m_nativeCode;
};

#endif
