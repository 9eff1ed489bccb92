// SPDX-License-Identifier: MIT
// The window layer: a small headless window system of the library's own.
//
// A window has an id (chosen by its creator, not unique), a handle (unique
// for the life of the process) and a system window that exists from
// construction until the object is deleted or the window system destroys it
// (destroySystemWindow, or the destruction of its parent). Nothing is drawn:
// a renderer reads the windows' state, and tests look at it directly.
//
// Two properties serve the element model:
// - the foreground colour is the presentation value that a label takes
//   from its canvas when an element draws it;
// - isEnableLocked() is the query that XElement::enable reads: a window
//   whose enabled state the host has locked is left as it is by enable,
//   while disable reaches every window.
#ifndef SCRPANEL_PLATFORM_IWINDOW_H
#define SCRPANEL_PLATFORM_IWINDOW_H

#include "scrpanel/Export.h"

#include <vector>

class SCRPANEL_API IWindowHandle {
public:
  constexpr IWindowHandle(unsigned long value = 0) noexcept : value_(value) {}
  constexpr unsigned long asUnsigned() const noexcept { return value_; }
  friend constexpr bool operator==(IWindowHandle a, IWindowHandle b) noexcept {
    return a.value_ == b.value_;
  }
  friend constexpr bool operator!=(IWindowHandle a, IWindowHandle b) noexcept { return !(a == b); }

private:
  unsigned long value_;
};

class SCRPANEL_API IColor {
public:
  constexpr IColor(unsigned char red = 0, unsigned char green = 0, unsigned char blue = 0) noexcept
      : red_(red), green_(green), blue_(blue) {}
  constexpr unsigned char redMix() const noexcept { return red_; }
  constexpr unsigned char greenMix() const noexcept { return green_; }
  constexpr unsigned char blueMix() const noexcept { return blue_; }
  friend constexpr bool operator==(IColor a, IColor b) noexcept {
    return a.red_ == b.red_ && a.green_ == b.green_ && a.blue_ == b.blue_;
  }
  friend constexpr bool operator!=(IColor a, IColor b) noexcept { return !(a == b); }

private:
  unsigned char red_, green_, blue_;
};

class SCRPANEL_API IRectangle {
public:
  constexpr IRectangle(long left = 0, long bottom = 0, long right = 0, long top = 0) noexcept
      : left_(left), bottom_(bottom), right_(right), top_(top) {}
  constexpr long left() const noexcept { return left_; }
  constexpr long bottom() const noexcept { return bottom_; }
  constexpr long right() const noexcept { return right_; }
  constexpr long top() const noexcept { return top_; }

private:
  long left_, bottom_, right_, top_;
};

class SCRPANEL_API IWindow {
public:
  // parent and owner may be null; a parent destroys its children's system
  // windows when it goes.
  explicit IWindow(unsigned long id, IWindow* parent = nullptr, IWindow* owner = nullptr);
  // Destroys the system window as well.
  virtual ~IWindow();
  IWindow(const IWindow&) = delete;
  IWindow& operator=(const IWindow&) = delete;

  unsigned long id() const noexcept { return id_; }
  IWindowHandle handle() const noexcept { return handle_; }
  IWindow* parent() const noexcept { return parent_; }
  IWindow* owner() const noexcept { return owner_; }

  // A non-zero flag enables, 0 disables.
  IWindow& enable(int flag = 1) noexcept;
  IWindow& disable() noexcept { return enable(0); }
  bool isEnabled() const noexcept { return enabled_; }

  bool isEnableLocked() const noexcept { return enableLocked_; }
  IWindow& setEnableLocked(bool locked = true) noexcept;

  IColor foregroundColor() const noexcept { return foreground_; }
  IWindow& setForegroundColor(const IColor& color) noexcept;

  // True while the system window exists.
  bool isWindowValid() const noexcept { return valid_; }
  // What the window system does when it closes a window on its own: the
  // object stays, the system window and the handle's registration go.
  void destroySystemWindow() noexcept;
  // When set, the parent deletes this window (the object) when the parent
  // goes, instead of only destroying its system window. Off by default.
  bool isDeletedWithParent() const noexcept { return deletedWithParent_; }
  IWindow& setDeletedWithParent(bool deleted = true) noexcept;

  // The live window registered for a handle, or 0.
  static IWindow* windowWithHandle(const IWindowHandle& handle) noexcept;

private:
  friend class IMultiCellCanvas;

  unsigned long id_;
  IWindowHandle handle_;
  IWindow* parent_;
  IWindow* owner_;
  std::vector<IWindow*> children_;
  std::vector<class IMultiCellCanvas*> canvases_; // canvases this window is placed on
  IColor foreground_;
  bool enabled_ = true;
  bool enableLocked_ = false;
  bool valid_ = true;
  bool deletedWithParent_ = false;
};

#endif
