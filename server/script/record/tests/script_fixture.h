// Shared by the record script tests: script files in a temporary folder, reading them into the
// store, a record built from references, running a script on it and a readable dump of it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/script/record/scr.h"

namespace scrtest {

using Fields = std::vector<std::pair<const char *, const char *>>;

/// A temporary folder for script files, removed with the fixture.
class ScriptTest : public testing::Test {
protected:
    // Lines of the test configuration, e.g. "(Limits)\nScriptSteps=100\n".
    virtual std::string settings() const { return ""; }

    void SetUp() override {
        saved_ = COMM;
        char t[] = "/tmp/recscript_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        std::string cfg = write("test.cfg", settings());
        params_ = PAR_ReadFile(cfg.c_str(), 0);
        ASSERT_GE(params_, 3);
        COMM.config_set = params_;
        ASSERT_EQ(REC_Init(&rec_, 60000, REC_EXTERNAL), 0);
        MEM_DataInit(&messages_, 0);
        MEM_DataInit(&output_, 0);
    }
    void TearDown() override {
        for (int h = 1; h <= SCR_SLOTS; ++h) {
            ScriptFileRequest req{};
            req.handle = h;
            SCR_Free(&req);
        }
        REC_Free(&rec_);
        MEM_DataFree(&messages_);
        MEM_DataFree(&output_);
        PAR_FreeMem(params_);
        COMM = saved_;
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    std::string write(const std::string &name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
    static std::string slurp(const std::string &path) {
        std::string out;
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }

    // Reads the script; the request keeps the handle, kind and text.
    int read(const std::string &text, const char *name = "T", const char *file = "t.scr") {
        std::string path = write(file, text);
        // The previous script of the test gives up its slot, as one of that name stays loaded.
        if (req_.handle > 0) SCR_Free(&req_);
        req_ = ScriptFileRequest{};
        path_ = path;
        req_.file = path_.c_str();
        req_.name = name;
        int rc = SCR_Read(&req_);
        error_ = req_.error ? req_.error : "";
        return rc;
    }

    void fields(const Fields &v) {
        for (auto &[ref, value] : v)
            EXPECT_EQ(
                ref[0] == '+' ? RCS_Add(&rec_, ref + 1, value) : RCS_Insert(&rec_, ref, value), 0)
                << ref;
    }

    // Runs the handle on the record with the parameters; output, messages and changed kept.
    int run(int handle, const std::vector<const char *> &params = {}, bool withMessages = true) {
        ScriptRunRequest r{};
        r.handle = handle;
        r.param_count = static_cast<int>(params.size());
        for (size_t i = 0; i < params.size() && i < 10; ++i)
            r.params[i] = params[i];
        r.record = &rec_;
        r.output = &output_;
        r.messages = withMessages ? &messages_ : nullptr;
        changed_ = -1;
        int rc = SCR_Exec(&r, &changed_);
        kind_ = r.error_kind;
        error_ = r.error ? r.error : "";
        return rc;
    }
    // Reads and runs in one; the output, or "READ:" and the error text.
    std::string runText(const std::string &text, const std::vector<const char *> &params = {}) {
        if (read(text) != 0) return "READ:" + error_;
        if (run(req_.handle, params) != 0) return "RUN:" + error_;
        return out();
    }
    std::string out() const {
        return std::string(output_.data ? output_.data : "", output_.length);
    }

    // The record as "tag/indicators=data" per field, subfields as "$code" and data, joined by |.
    std::string dump() {
        std::string s;
        FieldDesc f;
        for (int rc = REC_GetFirstField(&rec_, &f); rc == 0; rc = REC_GetNextField(&rec_, &f)) {
            if (!s.empty()) s += "|";
            s += std::string(f.tag);
            if (f.indicators[0]) s += "/" + std::string(f.indicators);
            s += "=";
            FieldDesc sub;
            if (f.length > 0 && f.data[0] == 0x1F) {
                for (int r = FLD_GetFirstSubfield(&rec_, &f, &sub); r == 0;
                     r = FLD_GetNextSubfield(&rec_, &f, &sub))
                    s += "$" + std::string(1, sub.tag[0]) +
                         std::string(reinterpret_cast<const char *>(sub.data), sub.length);
            } else {
                s += std::string(reinterpret_cast<const char *>(f.data), f.length);
            }
        }
        return s;
    }

    ServerContext saved_{};
    std::string dir_;
    std::string path_;
    int params_ = 0;
    Record rec_{};
    DataBuffer messages_{};
    DataBuffer output_{};
    ScriptFileRequest req_{};
    std::string error_;
    int kind_ = 0;
    int changed_ = 0;
};

} // namespace scrtest
