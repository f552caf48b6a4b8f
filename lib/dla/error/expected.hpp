// `dla::expected<T>`: a value or the `dla::error` that kept it from being made.
// A small stand-in for C++23's std::expected (the toolkit builds as C++20):
// the same names for the parts that are used here, so that moving to the
// standard type later is a matter of spelling.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "dla/error/error.hpp"

namespace dla {

// Wraps an error so that it converts to any expected<T>.
template <typename E = error>
struct unexpected {
  E value;
  explicit unexpected(E e) : value(std::move(e)) {}
  const E& error() const& { return value; }
  E&& error() && { return std::move(value); }
};
template <typename E>
unexpected(E) -> unexpected<E>;

template <typename T, typename E = error>
class [[nodiscard]] expected {
 public:
  using value_type = T;
  using error_type = E;

  template <typename U = T>
  requires std::is_constructible_v<T, U&&> expected(U&& v)
      : state_(std::in_place_index<0>, std::forward<U>(v)) {}
  template <typename G>
  expected(unexpected<G> u) : state_(std::in_place_index<1>, std::move(u.value)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(state_); }
  E& error() & { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// Success without a value, or an error.
template <typename E>
class [[nodiscard]] expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  expected() = default;
  template <typename G>
  expected(unexpected<G> u) : error_(std::in_place, std::move(u.value)) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const {}

  const E& error() const& { return *error_; }
  E& error() & { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  // Empty on success, so that success builds no error value.
  std::optional<E> error_;
};

}  // namespace dla
