/*
 * Checks that build_app_context yields the app's fixed configuration. That configuration holds its
 * identity, one main window with its sizes, the development URL, package data with the version
 * split into parts, and a 32 by 32 default window icon. The other two tests run a builder through
 * build_context_on_thread. One reads, from inside the builder, the stack size and name of the
 * thread it runs on. The other checks that a builder that throws comes back to the caller as an
 * error value rather than an exception.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

#include "main/context_thread.hpp"
#include "shell/app_context.hpp"

namespace qh {

namespace {

TEST(AppContext, CarriesTheIdentityTheMainWindowAndThePackage) {
  const AppContext context = build_app_context(PageAssets{});
  const AppConfiguration& config = context.configuration;
  EXPECT_EQ(config.identity.product_name, "Quillharbor");
  EXPECT_EQ(config.identity.version, "1.60.0");
  EXPECT_EQ(config.identity.identifier, "com.marlowgate.quillharbor");
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Quillharbor - Empaquetador de Camiones");
  // The minimum size equals the opening size, so the window can grow but never get smaller than it
  // opens.
  EXPECT_EQ(std::tuple(main.width, main.height, main.min_width, main.min_height),
            std::tuple(650, 750, 650, 750));
  EXPECT_TRUE(main.resizable);
  EXPECT_EQ(config.build.dev_url, "http://localhost:1420");
  EXPECT_EQ(context.package.name, "Quillharbor");
  EXPECT_EQ(context.package.version_text, "1.60.0");
  // The text "1.60.0" is split into three unsigned parts: 1, 60 and 0.
  EXPECT_EQ(std::tuple(context.package.version.major, context.package.version.minor,
                       context.package.version.patch),
            std::tuple(1u, 60u, 0u));
  EXPECT_EQ(context.package.authors, "MARLOWGATE");
  const WindowIcon& icon = context.default_window_icon;
  // 32 by 32 pixels at four bytes each (RGBA) is 32 * 32 * 4 = 4096 bytes.
  EXPECT_EQ(std::tuple(icon.width, icon.height, icon.rgba.size()), std::tuple(32, 32, 4096u));
}

TEST(AppContext, IsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack_size = 0;
  char name[16] = {};
  // The lambda runs on the builder thread, so the pthread calls inside it read that thread's
  // attributes and name, not the test thread's; the captured values are checked after the call
  // returns with the builder's result.
  const auto context = build_context_on_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    // Sixteen bytes is the most a Linux thread name takes, its terminating NUL included.
    pthread_getname_np(pthread_self(), name, sizeof name);
    return build_app_context(PageAssets{});
  });
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->configuration.identity.product_name, "Quillharbor");
  // The check is "at least" because the size the system reports may be rounded up from the one
  // requested.
  EXPECT_GE(stack_size, std::size_t{8} << 20);  // 8 MiB
  EXPECT_STREQ(name, context_thread_name);
}

TEST(AppContext, ABuilderThatStopsAbnormallyIsReportedToTheCaller) {
  // The std::bad_alloc must not reach the test; it comes back as an error carrying builder_failed.
  const auto context = build_context_on_thread([]() -> AppContext { throw std::bad_alloc(); });
  ASSERT_FALSE(context.has_value());
  EXPECT_EQ(context.error().failure, ContextThreadFailure::builder_failed);
}

}  // namespace

}  // namespace qh
