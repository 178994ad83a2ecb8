// The main window's skin: a background picture and the pictures of the four
// buttons, all from the resource library.

#include "windows/main_window.h"
#include "windows/main_window_layout.h"
#include "windows/skin_pictures.h"

namespace varnel::windows {

void MainWindow::LoadSkin() {
  SetClientSize(layout::kSkinWidth, layout::kSkinHeight);
  Background = std::make_unique<base::Bitmap>();
  LoadSkinPicture(m_resourceLibrary, 1, *Background);
  BackBuffer = std::make_unique<base::Bitmap>();
  BackBuffer->width = Background->width;
  BackBuffer->height = Background->height;
  BackBuffer->pixels.assign(Background->pixels.size(), base::kBlack);

  int number = 2;
  for (toolkit::PictureButton* button : {&startButton, &addButton, &deleteButton, &exitButton}) {
    LoadSkinPicture(m_resourceLibrary, number++, button->Picture);
    LoadSkinPicture(m_resourceLibrary, number++, button->PicEnter);
    LoadSkinPicture(m_resourceLibrary, number++, button->PicDown);
    button->Proportional = true;
    button->IncrementalDisplay = true;
    button->SetState(toolkit::PictureButton::State::stDefault);
    button->PicturesChanged();
  }
}

void MainWindow::Paint(toolkit::Canvas& canvas) {
  if (Background && !Background->Empty()) DrawBackground(*Background, canvas);
}

void MainWindow::DrawBackground(const base::Bitmap& picture, toolkit::Canvas& canvas) {
  // Through the back buffer, as the window has always painted: the buffer has
  // the picture's size, not the window's.
  toolkit::Canvas buffer(*BackBuffer, canvas.Fonts());
  buffer.DrawBitmap(picture, {0, 0});
  canvas.DrawBitmap(*BackBuffer, {0, 0});
}

void MainWindow::Closed() {
  Background.reset();
  BackBuffer.reset();
}

}  // namespace varnel::windows
