// VADRO_Project: the project manager.

#include <QApplication>

#include "apps/project_manager/vadro_project_app.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Orlo::ProjectManager::CVADRO_ProjectApp app;
    auto arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!app.InitInstance(arguments)) return app.ExitInstance();
    QApplication::exec();
    return app.ExitInstance();
}
