/*
 * Prepares text tests that run against a server: one function copies the definition files over an
 * installation root, the other turns a call's status and reply header into error fields.
 */
#include "client/text/testing/text_fixture.h"

#include <filesystem>

bool InstallClientDefinitions(const std::string &install_root) {
    // With an error code passed in, a failed copy gives false instead of an exception.
    std::error_code failed;
    std::filesystem::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", install_root,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          failed);
    return !failed;
}

RequestErrorFields ErrorFieldsOfCall(int status, const MessageHeader &header) {
    RequestErrorFields fields;
    // No reply, so the texts stay empty.
    if (status < 0) {
        fields.error_code = status;
        return fields;
    }
    fields.error_code = header.error_code;
    fields.error_control_id = header.error_control_id;
    fields.error_alpha = header.error_alpha;
    fields.error_text = header.error_text;
    fields.message_text = header.message_text;
    return fields;
}
