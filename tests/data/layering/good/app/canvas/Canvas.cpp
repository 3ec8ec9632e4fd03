// MainWindow::Zoom asks the canvas for its view.
void ZoomFromCanvas()
{
    MainWindow::Instance()->Zoom();
}
