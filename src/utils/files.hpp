#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// "{the system's message} (os error {code})", the form in which operating-system
// failures reach the page.
[[nodiscard]] std::string os_error_text(const std::error_code& error);

// The whole file in one read.
[[nodiscard]] std::expected<std::string, std::error_code> read_whole_file(
    const std::filesystem::path& path);

// Creates the file, or truncates an existing one, and writes the content in place.
[[nodiscard]] std::expected<void, std::error_code> write_whole_file(
    const std::filesystem::path& path, std::string_view content);

// Writes the content to a fresh temporary file beside the target and renames it over the
// target, so the target is always either its old content or the complete new one.
[[nodiscard]] std::expected<void, std::error_code> write_file_replacing(
    const std::filesystem::path& path, std::string_view content);

// A new, unused file name in the target's folder for a temporary copy of it.
[[nodiscard]] std::filesystem::path temporary_sibling(const std::filesystem::path& target);
