// Screen form files: any bytes, read for each tag type against a field of a few lines, give a
// form within its bounds whose field texts have their widths, or a refusal with its message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/registrar/editor/record_field_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::vector<std::u16string> lines{u"L24510aTitle", u"L\x01  \x01 bSub", u"L\x01  \x01 a-x-"};
    for (int type : {0, 1, 10, 11}) {
        FieldFormModel model;
        FormRefusal refusal;
        if (!LoadFieldForm(bytes, "f", type, lines, u'-', &model, &refusal)) {
            if (refusal.id.empty()) __builtin_trap();
            continue;
        }
        if (model.fields.empty() || model.fields.size() > size_t(kFormMaxFields) ||
            model.labels.size() > size_t(kFormMaxLabels) || model.positionCodes.size() > size_t(kFormMaxPositions))
            __builtin_trap();
        for (const FormField &f : model.fields)
            if (f.text.size() != size_t(f.width)) __builtin_trap();
    }
    for (const std::u16string &line : SplitFormFileLines(bytes))
        if (line.size() > 255) __builtin_trap();
    return 0;
}
