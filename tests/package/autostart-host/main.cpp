// Includes no SDK header and calls nothing of the SDK: it does only what any host does on its platform,
// and pumps the main loop until its standard input closes.
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

int main() {
    auto scene = std::make_shared<uikit::UIWindowScene>();
    uikit::UIApplication::shared().connectScene(scene);
    auto window = uikit::UIWindow::make(scene);
    window->setRootViewController(std::make_shared<uikit::UIViewController>());
    window->makeKeyAndVisible();
    uikit::UIApplication::shared().finishLaunching();

    std::thread input([] {
        while (std::fgetc(stdin) != EOF) {
        }
        concurrency::MainLoop::shared().stop();
    });
    concurrency::MainLoop::shared().run();
    input.join();
    return 0;
}
