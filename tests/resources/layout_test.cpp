#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin_files.h"

namespace {

const char* const kLayouts[] = {"duilib_en.xml", "duilib.xml"};

struct ControlCase {
    const char* name;
    const char* kind;
    bool shown;
};

// Every control the program looks up by name, with the kind it operates on and whether it is
// visible when the window is built.
const ControlCase kControls[] = {
    {"sys_ico", "Button", false}, {"minbtn", "Button", true}, {"maxbtn", "Button", false},
    {"restorebtn", "Button", false}, {"closebtn", "Button", true}, {"btn_help", "Button", true},
    {"isp", "Label", true}, {"stat_disp", "Label", true}, {"stat_ext", "Label", true},
    {"soft-phone", "Label", true}, {"account_status", "Label", true},
    {"stat_inter", "Label", true}, {"stat_callin", "Label", true},
    {"edit_dialnum", "Label", false}, {"rcd_stat", "Label", false},
    {"stat_callout", "Label", true}, {"line_1", "Option", true}, {"line_2", "Option", true},
    {"line_3", "Option", true},
    {"btn_num_1", "Button", true}, {"btn_num_2", "Button", true}, {"btn_num_3", "Button", true},
    {"btn_num_4", "Button", true}, {"btn_num_5", "Button", true}, {"btn_num_6", "Button", true},
    {"btn_num_7", "Button", true}, {"btn_num_8", "Button", true}, {"btn_num_9", "Button", true},
    {"btn_num_*", "Button", true}, {"btn_num_0", "Button", true}, {"btn_num_#", "Button", true},
    {"btn_num_r", "Button", true}, {"btn_num_c", "Button", true},
    {"more_line", "Button", true}, {"more_line_sel", "Button", false},
    {"btn_dial", "Button", true}, {"btn_hang", "Button", false}, {"btn_connect", "Button", false},
    {"history", "Button", true}, {"history_sel", "Button", false},
    {"directory", "Button", true}, {"directory_sel", "Button", false},
    {"setting", "Button", true}, {"setting_sel", "Button", false},
    {"volume", "Button", true}, {"volume_sel", "Button", false},
    {"call_rcd", "Button", true}, {"mute", "Button", true}, {"xfer", "Button", true},
    {"conf", "Button", true}, {"link_url", "Button", false},
    {"right_help", "VerticalLayout", false}, {"right_more_line", "VerticalLayout", false},
    {"right_his", "VerticalLayout", false}, {"right_fav", "VerticalLayout", false},
    {"right_dir", "VerticalLayout", false}, {"right_setting", "VerticalLayout", false},
    {"right_volume", "VerticalLayout", false}, {"right_back", "Button", false},
    {"more_line_cfg_list", "List", true},
    {"his_type_all", "Button", true}, {"his_type_missed", "Button", true},
    {"his_clear", "Button", true}, {"his_list", "List", true}, {"his_count", "Label", true},
    {"his_name_upper", "Button", true}, {"his_name_down", "Button", false},
    {"his_number_upper", "Button", true}, {"his_number_down", "Button", false},
    {"his_type_upper", "Button", true}, {"his_type_down", "Button", false},
    {"his_result_upper", "Button", true}, {"his_result_down", "Button", false},
    {"his_time_upper", "Button", true}, {"his_time_down", "Button", false},
    {"his_dur_upper", "Button", true}, {"his_dur_down", "Button", false},
    {"addr_all", "Button", true}, {"addr_key", "Edit", true}, {"addr_search", "Button", true},
    {"addr_add", "Button", true}, {"ao_name", "Label", true}, {"ao_number", "Label", true},
    {"ao_lastcall", "Label", true},
    {"addr_name_upper", "Button", true}, {"addr_name_down", "Button", false},
    {"addr_number_upper", "Button", true}, {"addr_number_down", "Button", false},
    {"addr_type_upper", "Button", true}, {"addr_type_down", "Button", false},
    {"addr_lastcall_upper", "Button", true}, {"addr_lastcall_down", "Button", false},
    {"addr_list_box", "HorizontalLayout", true}, {"addr_list", "List", true},
    {"addr_edp", "VerticalLayout", false}, {"addr_id", "Label", false},
    {"addr_name", "Edit", true}, {"addr_number", "Edit", true}, {"addr_email", "Edit", true},
    {"addr_out", "Option", true}, {"addr_in", "Option", true},
    {"addr_apply", "Button", true}, {"addr_cancel", "Button", true},
    {"acnt_list", "List", true}, {"acnt_new_btn", "Button", true}, {"acnt_del", "Button", true},
    {"readonly_layer", "HorizontalLayout", false}, {"str1", "Label", true},
    {"str2", "Label", true}, {"edit_layer", "HorizontalLayout", true},
    {"soft_phone", "Option", true}, {"desk_phone", "Option", true},
    {"acnt_enabled", "Option", true}, {"acnt_isp", "Edit", true},
    {"acnt_display_name", "Edit", true}, {"acnt_name", "Edit", true}, {"acnt_pwd", "Edit", true},
    {"acnt_srv", "Edit", true}, {"acnt_port", "Edit", true},
    {"timeout_box", "HorizontalLayout", true}, {"acnt_timeout", "Edit", true},
    {"desk_answer_box", "HorizontalLayout", false}, {"desk_answer_list", "Combo", true},
    {"acnt_reg_stat", "Label", false}, {"acnt_new", "Button", false},
    {"acnt_apply", "Button", false}, {"acnt_clear", "Button", true},
    {"acnt_outgoing", "Button", false},
    {"sip_port", "Edit", true}, {"rtp_port", "Edit", true}, {"rtp_red", "Option", true},
    {"lang_list", "Combo", true}, {"rcd_path", "Edit", true}, {"rcd_path_sel", "Button", true},
    {"rcd_path_bro", "Button", true}, {"adv_apply", "Button", true},
    {"mic_list", "Combo", true}, {"spk_list", "Combo", true}, {"mic_detect", "Progress", true},
    {"spk_detect", "Progress", true}, {"slider_mic", "Slider", true},
    {"slider_spk", "Slider", true}, {"hw_test", "Button", true},
    {"ie", "ActiveX", true},
};

// The texts the program reads by name, in the order both layouts keep them.
const char* const kLabelNames[] = {
    "stat_callin_tag", "uistr_call_est", "uistr_call_process", "uistr_call_missing",
    "uistr_call_callin", "uistr_call_str_ci", "uistr_call_str_ms", "uistr_call_extna",
    "uistr_acnt_online", "uistr_acnt_offline", "uistr_acnt_deskonline", "uistr_acnt_deskoffline",
    "uistr_acnt_404", "uistr_acnt_401", "uistr_acnt_timeout", "uistr_acnt_retry_code",
    "uistr_acnt_registering", "uistr_acnt_disabled", "uistr_call_connected", "uistr_call_tring",
    "uistr_call_incoming", "uistr_call_tone", "uistr_call_ring", "uistr_call_connecting",
    "uistr_dbrun", "uistr_notify_init", "uistr_menu_cfg", "uistr_menu_about", "uistr_menu_quit",
    "uistr_about_msg", "uistr_help_msg", "uistr_quit_alert", "uistr_btn_history",
    "uistr_ext_list_outgoing", "uistr_rcd_file_err", "uistr_addr_redial", "uistr_addr_edit",
    "uistr_addr_del", "uistr_addr_del_alert", "uistr_addr_unknow_name", "uistr_addr_public_type",
    "uistr_addr_internal_type", "uistr_call_his_del", "uistr_his_cnt_pre", "uistr_his_clear",
    "uistr_his_in", "uistr_his_out", "uistr_his_succ", "uistr_his_miss", "uistr_his_fail",
    "uistr_his2addr", "uistr_acnt_del", "uistr_acnt_add_limit", "uistr_acnt_def_err",
    "uistr_hw_tstart", "uistr_hw_tstop", "uistr_acnt_edit_text", "uistr_acnt_del_text",
    "uistr_soft_phone", "uistr_desk_phone", "uistr_remote_ok", "uistr_local_ok",
    "uistr_dial_local_err", "uistr_dial_local_retry", "enable", "disable",
};

const layout::Element& label_container(const layout::Element& root) {
    const layout::Element* first = layout::find(root, kLabelNames[0]);
    static const layout::Element none;
    return first && first->parent ? *first->parent : none;
}

// printf conversions in a text, "%%" not counted.
std::vector<std::string> conversions(const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 2)) {
        found.push_back(text.substr(i, 2));
    }
    return found;
}

std::string label_text(const layout::Element& root, const char* name) {
    const layout::Element* label = layout::find(root, name);
    return label ? label->attribute("text") : "";
}

TEST(SkinLayout, EveryLookedUpControlHasItsKindAndInitialVisibility) {
    for (const char* file : kLayouts) {
        const layout::Element& root = skin_layout(file);
        for (const ControlCase& c : kControls) {
            const layout::Element* control = layout::find(root, c.name);
            ASSERT_NE(control, nullptr) << file << ": " << c.name;
            EXPECT_EQ(control->tag, c.kind) << file << ": " << c.name;
            EXPECT_EQ(control->visible(), c.shown) << file << ": " << c.name;
        }
    }
}

TEST(SkinLayout, TextLabelsAndTheBrowserHostSitInHiddenContainers) {
    for (const char* file : kLayouts) {
        const layout::Element& root = skin_layout(file);
        const layout::Element& container = label_container(root);
        EXPECT_EQ(container.tag, "Container") << file;
        EXPECT_FALSE(container.visible()) << file;
        std::vector<std::string> names;
        for (const auto& child : container.children) {
            EXPECT_EQ(child->tag, "Label") << file << ": " << child->name();
            names.push_back(child->name());
        }
        EXPECT_EQ(names, std::vector<std::string>(std::begin(kLabelNames), std::end(kLabelNames)))
            << file;

        const layout::Element* browser = layout::find(root, "ie");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->attribute("clsid"), "{8856F961-340A-11D0-A96B-00C04FD705A2}");
        EXPECT_FALSE(browser->parent->visible()) << file;
    }
}

TEST(SkinLayout, PatternTextsCarryExactlyTheirPlaceholders) {
    const std::pair<const char*, std::vector<std::string>> patterns[] = {
        {"uistr_call_est", {"%s"}},        {"uistr_call_missing", {"%s"}},
        {"uistr_call_callin", {"%s"}},     {"uistr_acnt_retry_code", {"%d"}},
        {"uistr_his_cnt_pre", {"%d"}},
    };
    for (const char* file : kLayouts) {
        const layout::Element& root = skin_layout(file);
        for (const char* name : kLabelNames) {
            std::vector<std::string> expected;
            for (const auto& [pattern, placeholders] : patterns) {
                if (std::string(pattern) == name) expected = placeholders;
            }
            // Any other '%' would be taken as a conversion when the text is formatted.
            EXPECT_EQ(conversions(label_text(root, name)), expected) << file << ": " << name;
        }
        // An announced call is recognised by finding the "calling in" words in its announcement.
        EXPECT_NE(label_text(root, "uistr_call_callin").find(label_text(root, "uistr_call_str_ci")),
                  std::string::npos)
            << file;
    }
}

TEST(SkinLayout, TextsAreInTheLayoutsLanguage) {
    const layout::Element& english = skin_layout("duilib_en.xml");
    const layout::Element& chinese = skin_layout("duilib.xml");
    const std::tuple<const char*, const char*, const char*> samples[] = {
        {"uistr_call_est", "Talking：%s", "通话中：%s"},
        {"uistr_quit_alert", "Quit？", "确认退出？"},
        {"uistr_dbrun", "Port is occupied.Go on?",
         "端口被占用，可能已经运行了一个进程实例？\n运行多个实例可能造成不可预料结果，是否继续运行？"},
        {"uistr_his_cnt_pre", "{f 2}ALL：%d{/f}", "{f 2}总计：%d{/f}"},
        {"uistr_help_msg", "Help...", "帮助信息……"},
        {"uistr_call_extna", "", ""},
        {"disable", "Disable", "禁用"},
    };
    for (const auto& [name, english_text, chinese_text] : samples) {
        EXPECT_EQ(label_text(english, name), english_text) << name;
        EXPECT_EQ(label_text(chinese, name), chinese_text) << name;
    }
}

TEST(SkinLayout, WindowAndPanelSizesGiveTheWindowWidths) {
    struct WidthCase {
        const char* name;
        const char* english;
        const char* chinese;
    };
    const WidthCase widths[] = {
        {"right_help", "451", "401"},      {"right_more_line", "522", "522"},
        {"right_his", "680", "680"},       {"right_fav", "500", "500"},
        {"right_dir", "522", "522"},       {"right_setting", "680", "680"},
        {"right_volume", "401", "401"},
    };
    for (const char* file : kLayouts) {
        const layout::Element& root = skin_layout(file);
        const bool english = std::string(file) == "duilib_en.xml";
        EXPECT_EQ(root.tag, "Window");
        EXPECT_EQ(root.attribute("sizebox"), "4,4,6,6") << file;
        EXPECT_EQ(root.attribute("caption"), "0,0,0,30") << file;
        EXPECT_EQ(root.attribute("mininfo"), "335,478") << file;
        EXPECT_EQ(root.attribute("roundcorner"), "20,20") << file;
        const layout::Element* row = layout::find(root, "right_help")->parent;
        ASSERT_FALSE(row->children.empty());
        EXPECT_EQ(row->children.front()->attribute("width"), "335") << file << ": left part";
        for (const WidthCase& w : widths) {
            EXPECT_EQ(layout::find(root, w.name)->attribute("width"), english ? w.english : w.chinese)
                << file << ": " << w.name;
        }
    }
}

TEST(SkinLayout, CombosKeepTheItemOrderTheSettingsRelyOn) {
    for (const char* file : kLayouts) {
        const layout::Element& root = skin_layout(file);
        const layout::Element* languages = layout::find(root, "lang_list");
        ASSERT_EQ(languages->children.size(), 2u) << file;
        EXPECT_EQ(languages->children[0]->attribute("text"), "中文") << file;
        EXPECT_EQ(languages->children[1]->attribute("text"), "English") << file;

        const layout::Element* answer = layout::find(root, "desk_answer_list");
        ASSERT_EQ(answer->children.size(), 2u) << file;
        EXPECT_EQ(answer->children[0]->attribute("text"),
                  std::string(file) == "duilib.xml" ? "对方接通后本机振铃" : "After remote connected");
        EXPECT_TRUE(answer->children[0]->visible()) << file;
        EXPECT_FALSE(answer->children[1]->visible()) << file;
    }
}

TEST(SkinLayout, KitRulesShowInTheMarkup) {
    for (const char* file : kLayouts) {
        const std::string& text = skin_entries().at(file);
        // The "<!-->" marker ends at once under the kit's comment rule, so the account form
        // after it stays live; an XML reader would drop the form.
        const size_t marker = text.find("<!-->");
        ASSERT_NE(marker, std::string::npos) << file;
        EXPECT_LT(marker, text.find("name=\"edit_layer\"")) << file;

        const layout::Element* lines_list = layout::find(skin_layout(file), "more_line_cfg_list");
        EXPECT_EQ(lines_list->count("inset"), 2) << file;

        // CRLF line ends throughout.
        for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << file << " at byte " << i;
        }
    }
}

TEST(SkinLayout, MoreLinesListSelectsARowInTheColourOfTheDefaultAccountsRow) {
    // The phone paints the default account's row in this colour so that it looks selected.
    for (const char* file : kLayouts) {
        const layout::Element* lines_list = layout::find(skin_layout(file), "more_line_cfg_list");
        EXPECT_EQ(lines_list->attribute("itemselectedbkcolor"), "#FFE4E0AA") << file;
    }
}

TEST(SkinLayout, DialogsCarryTheControlsOnlyTheyHold) {
    const std::tuple<const char*, const char*, const char*> controls[] = {
        {"dlg_cfg.xml", "cfg_basic", "Button"},
        {"dlg_cfg.xml", "cfg_adv", "Button"},
        {"dlg_cfg.xml", "cfg_basic_list", "List"},
        {"dlg_cfg.xml", "cfg_adv_list", "List"},
        {"dlg_cfg.xml", "cfg_basic_acnt", "ListLabelElement"},
        {"dlg_cfg.xml", "cfg_basic_hw", "ListLabelElement"},
        {"dlg_cfg.xml", "cfg_basic_adv", "ListLabelElement"},
        {"dlg_cfg.xml", "tab_cfg", "TabLayout"},
        {"dlg_addr.xml", "ao_name", "ListHeaderItem"},
        {"dlg_addr.xml", "ao_number", "ListHeaderItem"},
        {"dlg_addr.xml", "ao_lastcall", "ListHeaderItem"},
        {"dlg_his.xml", "his_type_all", "Option"},
        {"dlg_his.xml", "his_type_missed", "Option"},
    };
    for (const auto& [file, name, kind] : controls) {
        const layout::Element* control = layout::find(skin_layout(file), name);
        ASSERT_NE(control, nullptr) << file << ": " << name;
        EXPECT_EQ(control->tag, kind) << file << ": " << name;
    }
    EXPECT_EQ(layout::find(skin_layout("dlg_cfg.xml"), "tab_cfg")->children.size(), 3u);
}

TEST(SkinLayout, FirstControlOfARepeatedNameIsTheOneTheCodeUses) {
    const layout::Element& english = skin_layout("duilib_en.xml");
    // Two labels share this name in the English layout; the one in the call box comes first.
    const layout::Element* recording = layout::find(english, "rcd_stat");
    EXPECT_EQ(recording->attribute("text"), "{f 3}{b}Recording...{/b}{/f}");
    for (const char* file : kLayouts) {
        const layout::Element& root = skin_layout(file);
        int backs = 0;
        for (const layout::Element* element : layout::in_order(root)) backs += element->name() == "right_back";
        EXPECT_EQ(backs, 7) << file;
        EXPECT_EQ(layout::find(root, "right_back")->parent->parent, layout::find(root, "right_help"));
    }
}

}  // namespace
