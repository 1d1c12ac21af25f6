// Managed state of the host, keyed by type.
//
// Each type is registered at most once and lives until the registry is
// destroyed; the registry owns it. Pointers handed out stay valid for the
// registry's lifetime. Not thread-safe: it is filled and read on the
// event-loop thread only.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace bw {

class StateRegistry {
 public:
  // Returns false, and drops `value`, when a T is already registered.
  template <class T>
  bool manage(std::unique_ptr<T> value) {
    std::shared_ptr<void> held(std::move(value));
    return entries_.emplace(std::type_index(typeid(T)), std::move(held)).second;
  }

  // The registered T, or nullptr when none was registered.
  template <class T>
  T* try_get() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace bw
