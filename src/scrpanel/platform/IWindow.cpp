// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IWindow.h"

#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/WindowRegistryInternal.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Handles are looked up from any thread that routes a mouse click, so the
// registry is the one piece of the window layer behind a lock.
struct Registry {
  std::mutex lock;
  std::unordered_map<unsigned long, IWindow*> windows;
  // Every window object from its construction to its deletion, also after
  // its system window went.
  std::unordered_set<const IWindow*> objects;
  unsigned long nextHandle = 0x80000001ul;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void eraseOne(std::vector<IWindow*>& list, IWindow* window) {
  auto found = std::find(list.begin(), list.end(), window);
  if (found != list.end())
    list.erase(found);
}

} // namespace

IWindow::IWindow(unsigned long id, IWindow* parent, IWindow* owner)
    : id_(id), parent_(parent), owner_(owner) {
  // Nothing of a window whose construction fails may stay behind: the
  // destructor does not run for it.
  if (parent_)
    parent_->children_.push_back(this);
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  try {
    r.objects.insert(this);
    handle_ = IWindowHandle(r.nextHandle++);
    r.windows.emplace(handle_.asUnsigned(), this);
  } catch (...) {
    r.objects.erase(this);
    if (parent_)
      parent_->children_.pop_back();
    throw;
  }
}

IWindow::~IWindow() {
  for (IMultiCellCanvas* canvas : std::vector<IMultiCellCanvas*>(canvases_))
    canvas->forget(this);
  for (IWindow* child : std::vector<IWindow*>(children_)) {
    child->parent_ = nullptr;
    if (child->deletedWithParent_)
      delete child;
    else
      child->destroySystemWindow();
  }
  if (parent_)
    eraseOne(parent_->children_, this);
  destroySystemWindow();
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.objects.erase(this);
}

IWindow& IWindow::enable(int flag) noexcept {
  enabled_ = flag != 0;
  return *this;
}

IWindow& IWindow::setEnableLocked(bool locked) noexcept {
  enableLocked_ = locked;
  return *this;
}

IWindow& IWindow::setDeletedWithParent(bool deleted) noexcept {
  deletedWithParent_ = deleted;
  return *this;
}

IWindow& IWindow::setForegroundColor(const IColor& color) noexcept {
  foreground_ = color;
  return *this;
}

void IWindow::destroySystemWindow() noexcept {
  if (!valid_)
    return;
  valid_ = false;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.windows.erase(handle_.asUnsigned());
}

IWindow* IWindow::windowWithHandle(const IWindowHandle& handle) noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto found = r.windows.find(handle.asUnsigned());
  return found == r.windows.end() ? nullptr : found->second;
}

IWindow* scrpanel::detail::liveWindow(const IWindow* window) noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.objects.count(window) != 0 ? const_cast<IWindow*>(window) : nullptr;
}
