#pragma once
// One framework setting: a value, whether it was set, and its default.
//
// Readers get the default while the setting is unset. Writes go through the
// setter, which refuses once start-up has locked the settings: it logs the
// refusal naming the setting and keeps the old value. Only start-up writes
// past the lock, through `force`.
//
// Every setting enrols itself in one list when it is made, so that
// `SettingBase::reset_all` reaches each of them: a new setting cannot be left
// out of the reset that start-up and the tests rely on.
#include <utility>

namespace velumo {

// Logs the refusal and answers true when the settings are locked.
bool refuse_setting_change(const char* name);

class SettingBase {
public:
    SettingBase(const SettingBase&)            = delete;
    SettingBase& operator=(const SettingBase&) = delete;

    // back to the load state (unset, default value)
    virtual void reset() = 0;
    // every setting alive, in the order they were made
    static void reset_all();

protected:
    SettingBase();
    virtual ~SettingBase();

private:
    SettingBase* next_ = nullptr;
};

template <typename T>
class Setting final : public SettingBase {
public:
    Setting(const char* name, T default_value) : name_(name), default_(default_value), value_(default_value) {}

    T    get() const { return is_set_ ? value_ : default_; }
    operator T() const { return get(); }
    bool is_set() const { return is_set_; }
    const char* name() const { return name_; }
    const T&    default_value() const { return default_; }

    // false when refused
    bool set(T value) {
        if (refuse_setting_change(name_)) return false;
        value_  = std::move(value);
        is_set_ = true;
        return true;
    }
    Setting& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // start-up's own write past the lock
    void force(T value) {
        value_  = std::move(value);
        is_set_ = true;
    }
    void reset() override {
        value_  = default_;
        is_set_ = false;
    }

private:
    const char* name_;
    T           default_;
    T           value_;
    bool        is_set_ = false;
};

} // namespace velumo
