#pragma once
// A top-level window of the program: borderless, its client area a picture
// that the form composes from its colour, its own painting and its controls.

#include <memory>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/geometry.h"
#include "platform/window_system.h"
#include "toolkit/canvas.h"

namespace varnel::toolkit {

class Application;
class Control;

class Form {
 public:
  explicit Form(Application& app);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Application& App() const { return *m_app; }

  // Screen position and size of the client area (the whole window), in the
  // form's logical pixels: the window has Scale() pixels for each of them.
  const base::Rect& Bounds() const { return m_bounds; }
  void SetBounds(const base::Rect& bounds);
  void SetClientSize(int width, int height);
  void CentreOnScreen();
  // The screen's size in the form's logical pixels.
  base::Size ScreenSize() const;

  // The application's scale; 1 for a form that presents frames (they are
  // the device's, pixel for pixel, at any scale).
  int Scale() const;
  // Screen pixels (a window's bounds) in the form's pixels: rounded down, the
  // size rounded up, so that it covers the whole of them.
  base::Rect FromWindow(const base::Rect& bounds) const;

  const std::string& Caption() const { return m_caption; }
  void SetCaption(std::string utf8);
  base::Colour FormColour() const { return m_colour; }
  void SetColour(base::Colour colour);
  const platform::FontSpec& Font() const { return m_font; }
  void SetFont(const platform::FontSpec& font);
  // With key preview the form sees every key before the focused control.
  void SetKeyPreview(bool keyPreview) { m_keyPreview = keyPreview; }
  void SetTopmost(bool topmost) { m_topmost = topmost; }
  // Covers the whole screen (created at (0, 0) with the screen's size).
  void SetFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
  // Before the first Show: see WindowOptions::presentsFrames.
  void SetPresentsFrames(bool presentsFrames) { m_presentsFrames = presentsFrames; }
  // The window this form's window belongs to, told to the window system when
  // the window is made (a box to the window that asked for it).
  void SetOwnerWindow(platform::NativeWindow* owner) { m_ownerWindow = owner; }

  // Creates the native window on first use.
  void Show();
  void Hide();
  bool Visible() const { return m_visible; }
  // Runs the form modally (see Application::ShowModal); returns its modal result.
  int ShowModal();
  // A non-zero modal result closes a modal form.
  void SetModalResult(int result);
  int ModalResult() const { return m_modalResult; }
  // Asks CloseQuery; when allowed, runs Closed and hides the form. Closing the
  // main form ends the application's loop.
  void Close();

  // A disabled form takes no input (its owner while a modal form runs).
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);

  // Repaint at the next turn of the loop / now.
  void Invalidate();
  void Repaint();
  // While suspended the form presents nothing, so that frames something else
  // shows in its window (a graphics device) are not painted over; resuming
  // repaints at the next turn.
  void SetPaintingSuspended(bool suspended);
  bool PaintingSuspended() const { return m_paintingSuspended; }

  platform::NativeWindow* Native() const { return m_native.get(); }
  const std::vector<Control*>& Controls() const { return m_controls; }
  Control* FocusedControl() const { return m_focus; }
  void SetFocus(Control* control);
  // Tab / Shift+Tab: the focus to the next / previous control that takes it,
  // in the tab order, round the end; from none, the first / last. False when
  // no control takes it.
  bool FocusNext(bool forward);
  // The tab order: these controls of the form first, as listed, then the
  // others in creation order (which alone is the order until this is called).
  // Painting and hit-testing keep creation order.
  void SetTabOrder(std::vector<Control*> order);
  // The composed picture of the client area, Scale() pixels for each of the
  // form's (for tests and screenshots).
  const base::Bitmap& Picture() const { return m_picture; }

  // Called by the application for an event addressed to this form's window.
  void HandleEvent(const platform::Event& event);
  // Composes and presents the picture if it was invalidated.
  void PaintIfNeeded();

 protected:
  // The form's own painting, after its colour and before its controls.
  virtual void Paint(Canvas& canvas);
  // Whether the form may close now.
  virtual bool CloseQuery();
  // After a close was allowed, before the form is hidden.
  virtual void Closed();
  // When the form is shown / becomes the active window.
  virtual void Shown();
  virtual void Activated();
  // Keys seen before the focused control when key preview is on.
  virtual void KeyDown(int key);
  // The native window lost or regained the focus, or was minimised/restored.
  virtual void FocusChanged(bool focused);
  virtual void Minimised(bool minimised);

 private:
  friend class Control;
  void AddControl(Control* control);
  void RemoveControl(Control* control);
  // A control that was hidden or disabled passes the focus on, if it had it.
  void GiveUpFocus(Control* control);
  // The next control after `from` in the tab order that takes the focus
  // (`from` itself last), or null.
  Control* NextFocusable(const Control* from, bool forward) const;
  std::vector<Control*> TabStops() const;
  Control* ControlAt(base::Point client) const;
  void Compose();
  base::Rect ToWindow(const base::Rect& bounds) const;
  base::Point FromWindow(base::Point position) const;
  void UpdateHover(base::Point client);
  void HandleKey(int key, bool shift, bool repeat);
  void ReleasePointer();

  Application* m_app;
  std::unique_ptr<platform::NativeWindow> m_native;
  base::Rect m_bounds{0, 0, 100, 100};
  std::string m_caption;
  base::Colour m_colour = base::kButtonFace;
  platform::FontSpec m_font;
  bool m_keyPreview = false;
  int m_heldKey = 0;  // the last key pressed in this form
  bool m_topmost = false;
  bool m_fullScreen = false;
  bool m_presentsFrames = false;
  platform::NativeWindow* m_ownerWindow = nullptr;
  bool m_visible = false;
  bool m_enabled = true;
  bool m_invalid = true;
  bool m_activated = false;
  bool m_paintingSuspended = false;
  int m_modalResult = 0;
  std::vector<Control*> m_controls;
  std::vector<Control*> m_tabOrder;  // those placed first, see SetTabOrder
  Control* m_focus = nullptr;
  Control* m_hover = nullptr;
  Control* m_pressed = nullptr;  // gets the mouse until the button is released
  base::Bitmap m_picture;
};

}  // namespace varnel::toolkit
