// The platform's exception: a failure with a message for the user.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace platform::forms {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace platform::forms
