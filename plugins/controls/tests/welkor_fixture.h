// A settings store of its own and a headless screen for each test of the control library.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/winui/headless.h"

class WelkorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("welkor-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    backend = &winui::UseHeadlessBackend();
  }
  void TearDown() override {
    winui::SetBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }
  winui::HWND hostWindow(int width = 400, int height = 300) {
    return winui::AttachNativeParent(backend->addHostWindow(100, 50, width, height));
  }
  // A host window with one 300 × 200 child of a class of the test's own, whose procedure hears the reports.
  winui::HWND ownerWindow(const char* className, winui::WNDPROC proc, winui::HWND& host) {
    winui::WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    winui::RegisterClassA(&wc);  // a second registration fails harmlessly
    host = hostWindow();
    return winui::CreateWindowExA(0, className, "", winui::WS_CHILD | winui::WS_VISIBLE, 0, 0, 300, 200, host,
                                  nullptr, nullptr, nullptr);
  }
  std::filesystem::path dir_;
  winui::HeadlessBackend* backend = nullptr;
};
