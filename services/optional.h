// An optional argument of a service: present with a value, or absent.
#pragma once

namespace services {

template <typename T>
class Optional {
 public:
  constexpr Optional() = default;
  constexpr Optional(T value) : present_(true), value_(value) {}

  [[nodiscard]] constexpr bool present() const { return present_; }
  [[nodiscard]] constexpr T value() const { return value_; }

 private:
  bool present_ = false;
  T value_{};
};

constexpr struct AbsentTag {
  template <typename T>
  constexpr operator Optional<T>() const {
    return {};
  }
} kAbsent;

}  // namespace services
