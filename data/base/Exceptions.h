// The program's error classes. Every failure is an exception that carries a
// message; the application object reports whatever no code catches.
#pragma once

#include <exception>
#include <string>

namespace pe {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // Class name as shown in the "Exception at %p: %s" output.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

// The silent kind: never shown to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    const char* ClassName() const noexcept override { return "EAbort"; }
};

// Dataset layer errors. Use ForComponent to get the "%s : %s" prefix.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
    static EDatabaseError ForComponent(const std::string& componentName, const std::string& message)
    {
        return EDatabaseError(componentName.empty() ? message : componentName + " : " + message);
    }
    // A field the dataset does not have: "ZQuery1 : Field not found : "PLID"".
    static EDatabaseError FieldNotFound(const std::string& componentName, const std::string& fieldName)
    {
        return ForComponent(componentName, "Field not found : \"" + fieldName + "\"");
    }
};

// Database engine errors; ErrorCode() is the engine's result code, 0 when the
// error does not come from an engine call.
class EZSQLException : public Exception {
public:
    explicit EZSQLException(std::string message, int errorCode = 0)
        : Exception(std::move(message)), errorCode_(errorCode)
    {
    }
    int ErrorCode() const noexcept { return errorCode_; }
    const char* ClassName() const noexcept override { return "EZSQLException"; }
    // A loaded library that can read rows but lacks what writing one needs.
    static EZSQLException LacksWriteFunctions()
    {
        return EZSQLException("The loaded SQLite library lacks functions needed to write rows");
    }

private:
    int errorCode_;
};

// A stored window description that cannot be found or read.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EResNotFound"; }
};

class EReadError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EReadError"; }
    // A stored property value the component cannot take:
    // "Invalid property value for DBGrid1.Options: <what is wrong>".
    static EReadError InvalidPropertyValue(const std::string& property, const std::string& detail)
    {
        return EReadError("Invalid property value for " + property + ": " + detail);
    }
    // A stored property the component does not have, met while reading
    // where (the property itself, "DBEdit1.Color", or the collection that
    // holds it, "DBGrid1.Columns"):
    // "Error reading DBGrid1.Columns: Unknown property: \"Color\"".
    static EReadError UnknownProperty(const std::string& where, const std::string& property)
    {
        return EReadError("Error reading " + where + ": Unknown property: \"" + property + "\"");
    }
};

}  // namespace pe
