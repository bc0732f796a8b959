// A fixture for code linked directly into the test program: the host of our own, reset for each
// test, is the host that the plugin's code calls through, with its language-pack code page, and
// every choice held in memory is forgotten afterwards.
#pragma once

#include <gtest/gtest.h>

#include "account_choice.h"
#include "fake_host.h"
#include "filters.h"
#include "host_link.h"

namespace accountstest {

class LinkedHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::Host::Get().Reset();
    g_pluginLink = &testhost::Host::Get().link;
    UseCodePage(1252);
  }
  void TearDown() override { ForgetAccountChoices(); }
  // The host's and the plugin's language-pack code page, as Load would have taken it.
  void UseCodePage(unsigned codePage) {
    testhost::Host::Get().codePage = codePage;
    g_langCodePage = codePage;
  }
};

}  // namespace accountstest
