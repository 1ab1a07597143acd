// The document level of the SVG parser: entry points, the tokenizer, element
// dispatch, presentation attributes, `style` declarations and CSS class rules.
//
// The tokenizer knows only '<' and '>': no entities, quotes, comments or
// CDATA. A CDATA-wrapped style sheet is therefore taken for a tag and
// dropped, and an earlier CSS rule for a class wins over a later one because
// rules are kept newest first and applied in list order.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "velumo/graphics/svg/SVGParserState.h"

namespace velumo {

namespace {

// A rule may set `class` or `style` and so apply itself again.
constexpr int MAX_STYLE_DEPTH = 16;
// Class selectors kept for one rule; further ones are read past and dropped.
constexpr int MAX_CLASS_SELECTORS = 32;

// An overflowing number such as "1e999" arrives as infinity and becomes 1, while "0e999" arrives
// as NaN and becomes 0.
float clamp01(double v) {
    if (!(v >= 0.0)) return 0.0f; // NaN too
    if (v > 1.0) return 1.0f;
    return static_cast<float>(v);
}

// Sets `kind` to 0 for no paint, 1 for a plain colour and 2 for a gradient reference. A reference
// stores just the id, since the gradient may not have been read yet; `svg_resolve_gradients` looks
// it up later.
void parse_paint(SVGParser* p, const char* value, uint8_t* kind, uint32_t* color, char* gradient_id) {
    if (std::strcmp(value, "none") == 0) {
        *kind = 0;
    } else if (std::strncmp(value, "url(", 4) == 0) {
        *kind = 2;
        // "url(#sky)" leaves "sky". The 63 character limit matches the one `svg_parse_gradient`
        // applies to ids, so a long name is cut alike on both sides and still matches.
        const char* s = value + 4;
        if (*s == '#') ++s;
        int i = 0;
        while (*s && *s != ')' && i < 63) gradient_id[i++] = *s++;
        gradient_id[i] = '\0';
    } else {
        *kind = 1;
        *color = svg_parse_color(value);
    }
    (void)p;
}

// Packs the order into 2-bit fields, first painted lowest. Stroke, fill, markers is 2 + (0 << 2) +
// (1 << 4) = 18. The text must match exactly; anything else gives the default 24.
int parse_paint_order(const char* v) {
    if (std::strcmp(v, "normal") == 0 || std::strcmp(v, "fill stroke markers") == 0) return 24;
    if (std::strcmp(v, "fill markers stroke") == 0) return 36;
    if (std::strcmp(v, "markers fill stroke") == 0) return 33;
    if (std::strcmp(v, "markers stroke fill") == 0) return 9;
    if (std::strcmp(v, "stroke fill markers") == 0) return 18;
    if (std::strcmp(v, "stroke markers fill") == 0) return 6;
    return 24;
}

// An 'n' at the start stands for "none". Items may be separated by spaces, commas or both, and a
// percentage refers to the view box diagonal.
void parse_dash_array(SVGParser* p, const char* value, SVGAttributes* attr) {
    if (value[0] == 'n' || value[0] == '\0') {
        attr->dash_count = 0;
        return;
    }
    int   count = 0;
    float sum   = 0.0f;
    const char* s = value;
    char item[64];
    while (*s) {
        while (*s && (svg_is_space(*s) || *s == ',')) ++s;
        if (!*s) break;
        int n = 0;
        // The whole item is consumed even when the buffer is full, so the rest of a long item is
        // not taken for another dash.
        while (*s && !svg_is_space(*s) && *s != ',') {
            if (n < 63) item[n++] = *s;
            ++s;
        }
        item[n] = '\0';
        if (count < SVG_MAX_DASHES) {
            attr->dash_array[count] = std::fabs(svg_parse_length(p, item, 0.0f, svg_actual_length(p)));
            sum += attr->dash_array[count];
            ++count;
        }
    }
    // A pattern whose lengths add up to nothing could never advance along a path, so it is turned
    // into a solid line.
    attr->dash_count = sum <= 1e-6f ? 0 : count;
}

// Applies the matching rules for each class name, in the order the names are written. Only rules
// already read are found, so a style sheet has to come before the elements that use it. A
// declaration can lead back here through `svg_parse_attribute`, which limits the depth.
void apply_class(SVGParser* p, const char* value) {
    const char* s = value;
    char token[512];
    while (*s) {
        while (*s && svg_is_space(*s)) ++s;
        if (!*s) break;
        int n = 0;
        while (*s && !svg_is_space(*s)) {
            if (n < 511) token[n++] = *s;
            ++s;
        }
        token[n] = '\0';
        for (SVGStyleRule* rule = p->style_rules; rule; rule = rule->next)
            if (std::strcmp(rule->class_name, token) == 0) svg_parse_style(p, rule->declarations);
    }
}

// Copies the half-open range from `begin` up to but not including `end` and terminates it. The
// caller frees the result, which is null when memory runs out.
char* copy_range(const char* begin, const char* end) {
    const size_t n = static_cast<size_t>(end - begin);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return nullptr;
    std::memcpy(out, begin, n);
    out[n] = '\0';
    return out;
}

// The tokenizer hands over all text between tags; `style_flag` lets through just the text inside a
// style element. The text is scanned as repeated selector lists and declaration blocks, and the
// declarations are stored unparsed until a class is applied.
void parse_style_sheet(void* user, const char* text) {
    auto* p = static_cast<SVGParser*>(user);
    if (!p->style_flag) return;
    const char* s = text;
    while (*s) {
        const char* names[MAX_CLASS_SELECTORS];
        int         lengths[MAX_CLASS_SELECTORS];
        int         selector_count = 0;
        // selectors up to '{'
        while (*s && *s != '{') {
            while (*s && (svg_is_space(*s) || *s == ',')) ++s;
            if (!*s || *s == '{') break;
            const char* token = s;
            while (*s && !svg_is_space(*s) && *s != ',' && *s != '{') ++s;
            // Only selectors that begin with a dot are kept. Element names, ids and "*" are passed
            // over, though class names in the same list still receive the declarations.
            if (*token == '.' && selector_count < MAX_CLASS_SELECTORS) {
                names[selector_count]   = token + 1;
                lengths[selector_count] = static_cast<int>(s - token - 1);
                ++selector_count;
            }
        }
        // The text ended before a block opened, so there are no declarations to store.
        if (*s != '{') return;
        ++s;
        const char* declarations = s;
        while (*s && *s != '}') ++s;
        // Each selector gets its own record and its own copy of the declarations, so `.a, .b {
        // fill: red }` makes two independent rules and every record can be freed without regard to
        // the others.
        for (int i = 0; i < selector_count; ++i) {
            auto* rule = static_cast<SVGStyleRule*>(std::calloc(1, sizeof(SVGStyleRule)));
            if (!rule) continue;
            rule->class_name   = copy_range(names[i], names[i] + lengths[i]);
            rule->declarations = copy_range(declarations, s);
            // One copy may have succeeded, so both are freed; `free` accepts null.
            if (!rule->class_name || !rule->declarations) {
                std::free(rule->class_name);
                std::free(rule->declarations);
                std::free(rule);
                continue;
            }
            rule->next     = p->style_rules;
            p->style_rules = rule;
        }
        // A last block without its closing brace has already been stored with the text up to the
        // end.
        if (*s != '}') return;
        ++s;
    }
}

// Skips separators and reads one number. At the end of the text it sets `ended` and leaves `out`
// alone. Text that is not a number gives 0 without moving on, which is harmless as the caller
// reads at most four numbers.
const char* parse_view_box_number(const char* s, float* out, bool* ended) {
    while (*s && (svg_is_space(*s) || *s == '%' || *s == ',')) ++s;
    if (!*s) {
        *ended = true;
        return s;
    }
    char buffer[64];
    s = svg_parse_number_token(s, buffer, 64);
    *out = static_cast<float>(svg_atof(buffer));
    return s;
}

// Reads the document's size, view box and alignment. Presentation attributes go to the current top
// record, with no push, so the elements that follow inherit them.
void parse_svg_element(SVGParser* p, const char** attr) {
    for (int i = 0; attr[i]; i += 2) {
        if (svg_parse_attribute(p, attr[i], attr[i + 1])) continue;
        const char* name  = attr[i];
        const char* value = attr[i + 1];
        if (std::strcmp(name, "width") == 0) {
            // The reference length is 0, so "100%" becomes 0, which counts as missing;
            // `svg_fit_view_box` then takes the size from the view box.
            p->image->width = svg_parse_length(p, value, 0.0f, 0.0f);
        } else if (std::strcmp(name, "height") == 0) {
            p->image->height = svg_parse_length(p, value, 0.0f, 0.0f);
        } else if (std::strcmp(name, "viewBox") == 0) {
            float* slots[4] = {&p->view_minx, &p->view_miny, &p->view_width, &p->view_height};
            bool ended = false;
            const char* s = value;
            for (int k = 0; k < 4 && !ended; ++k) {
                float v = 0.0f;
                s = parse_view_box_number(s, &v, &ended);
                // Numbers are stored as they are read, so a missing one leaves its field at the
                // earlier value.
                if (!ended) *slots[k] = v;
            }
            if (ended) return;
        } else if (std::strcmp(name, "preserveAspectRatio") == 0) {
            if (std::strstr(value, "none")) {
                p->align_type = 0;
            } else {
                // 0, 1 and 2 are the start, middle and end that `alignment_offset` expects.
                // "xMidYMid slice" gives 1 for both axes and type 2. An axis that is not named
                // keeps its value.
                if (std::strstr(value, "xMin")) p->align_x = 0;
                else if (std::strstr(value, "xMid")) p->align_x = 1;
                else if (std::strstr(value, "xMax")) p->align_x = 2;
                // the attribute writes the vertical part with a capital Y ("xMidYMid")
                if (std::strstr(value, "YMin") || std::strstr(value, "yMin")) p->align_y = 0;
                else if (std::strstr(value, "YMid") || std::strstr(value, "yMid")) p->align_y = 1;
                else if (std::strstr(value, "YMax") || std::strstr(value, "yMax")) p->align_y = 2;
                p->align_type = std::strstr(value, "slice") ? 2 : 1;
            }
        }
    }
}

// Applies an element's attributes to the top record, so the caller pushes a record first. `skip`
// names one attribute to leave out and may be null.
void apply_group_attributes(SVGParser* p, const char** attr, const char* skip) {
    for (int i = 0; attr[i]; i += 2) {
        if (skip && std::strcmp(attr[i], skip) == 0) continue;
        if (std::strcmp(attr[i], "style") == 0) svg_parse_style(p, attr[i + 1]);
        else svg_parse_attribute(p, attr[i], attr[i + 1]);
    }
}

// Dispatches an opening tag. Shapes push a record, read their attributes and pop at once, so their
// style ends with them; a group leaves its record on the stack for its children until
// `end_element`.
void start_element(void* user, const char* el, const char** attr) {
    auto* p = static_cast<SVGParser*>(user);
    // Inside defs only gradients, stops and style sheets are read. Shapes and groups there draw
    // nothing and push nothing.
    if (p->defs_flag) {
        if (std::strcmp(el, "linearGradient") == 0) svg_parse_gradient(p, attr, SVGPaintType::LinearGradient);
        else if (std::strcmp(el, "radialGradient") == 0) svg_parse_gradient(p, attr, SVGPaintType::RadialGradient);
        else if (std::strcmp(el, "stop") == 0) svg_parse_gradient_stop(p, attr);
        else if (std::strcmp(el, "style") == 0) p->style_flag = 1;
        return;
    }
    if (std::strcmp(el, "g") == 0) {
        svg_push_attributes(p);
        apply_group_attributes(p, attr, nullptr);
    } else if (std::strcmp(el, "path") == 0) {
        svg_push_attributes(p);
        // The style and transform must be on the record before the path data is turned into a
        // shape. "d" is left to `svg_parse_path`, which receives the same attributes.
        apply_group_attributes(p, attr, "d");
        svg_parse_path(p, attr);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "rect") == 0) {
        svg_push_attributes(p);
        svg_parse_rect(p, attr);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "circle") == 0) {
        svg_push_attributes(p);
        svg_parse_circle(p, attr);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "ellipse") == 0) {
        svg_push_attributes(p);
        svg_parse_ellipse(p, attr);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "line") == 0) {
        svg_push_attributes(p);
        svg_parse_line(p, attr);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "polyline") == 0) {
        svg_push_attributes(p);
        svg_parse_poly(p, attr, false);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "polygon") == 0) {
        svg_push_attributes(p);
        svg_parse_poly(p, attr, true);
        svg_pop_attributes(p);
    } else if (std::strcmp(el, "linearGradient") == 0) {
        // Gradients are accepted outside defs as well and join the same list.
        svg_parse_gradient(p, attr, SVGPaintType::LinearGradient);
    } else if (std::strcmp(el, "radialGradient") == 0) {
        svg_parse_gradient(p, attr, SVGPaintType::RadialGradient);
    } else if (std::strcmp(el, "stop") == 0) {
        svg_parse_gradient_stop(p, attr);
    } else if (std::strcmp(el, "defs") == 0) {
        p->defs_flag = 1;
    } else if (std::strcmp(el, "svg") == 0) {
        parse_svg_element(p, attr);
    } else if (std::strcmp(el, "style") == 0) {
        p->style_flag = 1;
    }
}

void end_element(void* user, const char* el) {
    auto* p = static_cast<SVGParser*>(user);
    if (std::strcmp(el, "g") == 0) {
        // A group inside defs pushed no record, so popping for it would remove one that belongs to
        // an outer element.
        if (!p->defs_flag) svg_pop_attributes(p);
    } else if (std::strcmp(el, "defs") == 0) {
        p->defs_flag = 0;
    } else if (std::strcmp(el, "style") == 0) {
        p->style_flag = 0;
    }
}

// Splits the text between '<' and '>' in place: separators are overwritten with terminators, and
// the name and attributes point into the document buffer. That buffer must therefore stay alive
// and writable while the handlers run.
void parse_element(char* s, SVGStartHandler start, SVGEndHandler end, void* user) {
    // Name and value alternate, plus one slot for the closing null that the handlers' loops stop
    // at.
    const char* attr[(SVG_MAX_ATTRIBUTES - 1) * 2 + 1];
    int  nattr = 0;
    bool is_start = false, is_end = false;
    while (*s && svg_is_space(*s)) ++s;
    if (*s == '/') {
        ++s;
        is_end = true;
    } else {
        is_start = true;
    }
    // Declarations and comments, such as `?xml` and `!DOCTYPE`, reach no handler.
    if (!*s || *s == '?' || *s == '!') return;
    const char* name = s;
    while (*s && !svg_is_space(*s)) ++s;
    if (*s) *s++ = '\0';
    while (!is_end && *s && nattr < (SVG_MAX_ATTRIBUTES - 1) * 2) {
        while (*s && svg_is_space(*s)) ++s;
        if (!*s) break;
        // A slash where an attribute would start closes the element in the same tag, so both
        // handlers run: `rect width="5" /` starts and ends a rect.
        if (*s == '/') {
            is_end = true;
            break;
        }
        char* attr_name = s;
        while (*s && !svg_is_space(*s) && *s != '=') ++s;
        if (*s) *s++ = '\0';
        char quote = 0;
        while (*s && *s != '"' && *s != '\'') ++s;
        // Without a quoted value the attribute is dropped along with the rest of the tag.
        if (!*s) break;
        quote = *s++;
        char* value = s;
        while (*s && *s != quote) ++s;
        if (*s) *s++ = '\0';
        attr[nattr++] = attr_name;
        attr[nattr++] = value;
    }
    attr[nattr] = nullptr;
    if (is_start && start) start(user, name, attr);
    if (is_end && end) end(user, name);
}

} // namespace

// A fixed ASCII set, independent of the locale. The terminator is not a space, which the scanning
// loops rely on.
bool svg_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool svg_is_digit(char c) { return c >= '0' && c <= '9'; }

// `size` counts the terminator: 64 copies at most 63 characters. Longer text is cut and the result
// is always terminated, so `size` must be at least 1.
void svg_copy_text(char* dst, const char* src, int size) {
    int i = 0;
    while (src[i] && i < size - 1) {
        dst[i] = src[i];
        ++i;
    }
    dst[i] = '\0';
}

// Walks the text once, with `mark` at the start of the current run of content or tag. It writes
// terminators over '<' and '>', so the text is used up by the call. Content that is blank is not
// reported, nor is text after the last '>' or a tag that never closes.
int svg_tokenize(char* text, SVGStartHandler start, SVGEndHandler end, SVGContentHandler content, void* user) {
    char* s    = text;
    char* mark = s;
    bool  in_tag = false;
    while (*s) {
        if (*s == '<' && !in_tag) {
            *s++ = '\0';
            // Leading white space is removed here; trailing white space is passed on.
            char* c = mark;
            while (*c && svg_is_space(*c)) ++c;
            if (*c && content) content(user, c);
            mark   = s;
            in_tag = true;
        } else if (*s == '>' && in_tag) {
            *s++ = '\0';
            parse_element(mark, start, end, user);
            mark   = s;
            in_tag = false;
        } else {
            ++s;
        }
    }
    return 1;
}

// Reads a number with '.' as the decimal point whatever the locale, unlike `strtod`. Parsing stops
// at the first character that does not fit, and text without a leading number gives 0.
double svg_atof(const char* s) {
    const char* cur = s;
    double sign = 1.0;
    if (*cur == '+') ++cur;
    else if (*cur == '-') {
        sign = -1.0;
        ++cur;
    }
    // Needs a digit, or a point followed by one: "-.5" is read as -0.5, while "-" and "." give 0.
    if (!svg_is_digit(*cur) && !(*cur == '.' && svg_is_digit(cur[1]))) return 0.0;
    double value = 0.0;
    while (svg_is_digit(*cur)) value = value * 10.0 + (*cur++ - '0');
    if (*cur == '.' && svg_is_digit(cur[1])) {
        ++cur;
        double scale = 0.1;
        while (svg_is_digit(*cur)) {
            value += (*cur++ - '0') * scale;
            scale *= 0.1;
        }
    }
    if (*cur == 'e' || *cur == 'E') {
        const char* e = cur + 1;
        int esign = 1;
        if (*e == '+') ++e;
        else if (*e == '-') {
            esign = -1;
            ++e;
        }
        if (svg_is_digit(*e)) {
            int exponent = 0;
            while (svg_is_digit(*e)) {
                // Stops the exponent from growing past six digits, so a long run of digits cannot
                // overflow the int; `pow` then yields infinity or 0.
                if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
                ++e;
            }
            value *= std::pow(10.0, static_cast<double>(esign * exponent));
        }
    }
    return value * sign;
}

// Copies the number at `s` into `buffer` and returns the first character after it, where a unit
// may follow. If there is no number, the buffer is empty and `s` comes back unmoved.
const char* svg_parse_number_token(const char* s, char* buffer, int size) {
    const int last = size - 1;
    int i = 0;
    // Characters beyond the buffer are dropped while the source still advances, so an overlong
    // number is consumed whole.
    auto put = [&](char c) {
        if (i < last) buffer[i++] = c;
    };
    if (*s == '-' || *s == '+') put(*s++);
    while (svg_is_digit(*s)) put(*s++);
    if (*s == '.') {
        put(*s++);
        while (svg_is_digit(*s)) put(*s++);
    }
    // An 'e' can begin an exponent or a unit. "1e3" is taken whole, but "2em" and "2ex" stop after
    // the 2.
    if ((*s == 'e' || *s == 'E') && s[1] != 'm' && s[1] != 'x') {
        put(*s++);
        if (*s == '-' || *s == '+') put(*s++);
        while (svg_is_digit(*s)) put(*s++);
    }
    buffer[i] = '\0';
    return s;
}

// Splits the text into value and unit without converting: "50%" gives 50 in Percent. A missing or
// unknown unit leaves User, and only the first two letters of a unit are looked at.
SVGCoordinate svg_parse_coordinate_raw(const char* text) {
    char buffer[64];
    const char* units = svg_parse_number_token(text, buffer, 64);
    SVGCoordinate c{static_cast<float>(svg_atof(buffer)), static_cast<int>(SVGUnits::User)};
    if (units[0] == 'p' && units[1] == 'x') c.units = static_cast<int>(SVGUnits::Px);
    else if (units[0] == 'p' && units[1] == 't') c.units = static_cast<int>(SVGUnits::Pt);
    else if (units[0] == 'p' && units[1] == 'c') c.units = static_cast<int>(SVGUnits::Pc);
    else if (units[0] == 'm' && units[1] == 'm') c.units = static_cast<int>(SVGUnits::Mm);
    else if (units[0] == 'c' && units[1] == 'm') c.units = static_cast<int>(SVGUnits::Cm);
    else if (units[0] == 'i' && units[1] == 'n') c.units = static_cast<int>(SVGUnits::In);
    else if (units[0] == '%') c.units = static_cast<int>(SVGUnits::Percent);
    else if (units[0] == 'e' && units[1] == 'm') c.units = static_cast<int>(SVGUnits::Em);
    else if (units[0] == 'e' && units[1] == 'x') c.units = static_cast<int>(SVGUnits::Ex);
    return c;
}

// Absolute units go through inches: at 96 dpi, 12pt is 12 / 72 * 96 = 16 pixels. `origin` and
// `length` matter for percentages alone.
float svg_convert_to_pixels(SVGParser* p, SVGCoordinate c, float origin, float length) {
    const SVGAttributes* attr = svg_top_attributes(p);
    switch (static_cast<SVGUnits>(c.units)) {
    case SVGUnits::User:
    case SVGUnits::Px: return c.value;
    case SVGUnits::Pt: return c.value / 72.0f * p->dpi;
    case SVGUnits::Pc: return c.value / 6.0f * p->dpi;
    case SVGUnits::Mm: return c.value / 25.4f * p->dpi;
    case SVGUnits::Cm: return c.value / 2.54f * p->dpi;
    case SVGUnits::In: return c.value * p->dpi;
    // Uses the font size on the top record at the time of the call, so a coordinate kept for later
    // may convert differently from one converted while its element is open.
    case SVGUnits::Em: return c.value * attr->font_size;
    // Takes the height of an x as 0.52 of the font size.
    case SVGUnits::Ex: return c.value * attr->font_size * 0.52f;
    // A position within a range: 50% with origin 10 and length 200 gives 110. Plain lengths pass 0
    // as the origin.
    case SVGUnits::Percent: return origin + c.value / 100.0f * length;
    }
    return c.value;
}

float svg_parse_length(SVGParser* p, const char* text, float origin, float length) {
    return svg_convert_to_pixels(p, svg_parse_coordinate_raw(text), origin, length);
}

// Reference for percentages that belong to neither axis, such as a stroke width: a 300 x 400 view
// gives 500 / 1.4142 = 353.6. It is 0 until a view box has been read.
float svg_actual_length(SVGParser* p) {
    const float w = p->view_width, h = p->view_height;
    return std::sqrt(w * w + h * h) / 1.4142135f;
}

// Points into the parser's own array. After a push, a pointer taken earlier refers to the parent's
// record, not the new one.
SVGAttributes* svg_top_attributes(SVGParser* p) { return &p->attributes[p->attr_head]; }

// The new record starts as a copy of the parent's, which is how children inherit style and
// transform.
void svg_push_attributes(SVGParser* p) {
    if (p->attr_head < SVG_MAX_ATTRIBUTE_RECORDS - 1) {
        ++p->attr_head;
        std::memcpy(&p->attributes[p->attr_head], &p->attributes[p->attr_head - 1], sizeof(SVGAttributes));
    }
}

// The root record at index 0 stays in place, so there is a top record even after surplus closing
// tags.
void svg_pop_attributes(SVGParser* p) {
    if (p->attr_head > 0) --p->attr_head;
}

// Applies one presentation attribute to the top record. Returns 1 when the name is known, even if
// the value had no effect, and 0 otherwise, so that callers can go on to try names of their own.
int svg_parse_attribute(SVGParser* p, const char* name, const char* value) {
    SVGAttributes* attr = svg_top_attributes(p);
    if (std::strcmp(name, "style") == 0) {
        svg_parse_style(p, value);
    } else if (std::strcmp(name, "display") == 0) {
        // Visibility is switched off and not on again here, so a child of a hidden group stays
        // hidden whatever its own display says.
        if (std::strcmp(value, "none") == 0) attr->visible = 0;
    } else if (std::strcmp(name, "fill") == 0) {
        parse_paint(p, value, &attr->fill_kind, &attr->fill_color, attr->fill_gradient_id);
    } else if (std::strcmp(name, "opacity") == 0) {
        attr->opacity = clamp01(svg_atof(value));
    } else if (std::strcmp(name, "fill-opacity") == 0) {
        attr->fill_opacity = clamp01(svg_atof(value));
    } else if (std::strcmp(name, "stroke") == 0) {
        parse_paint(p, value, &attr->stroke_kind, &attr->stroke_color, attr->stroke_gradient_id);
    } else if (std::strcmp(name, "stroke-width") == 0) {
        attr->stroke_width = svg_parse_length(p, value, 0.0f, svg_actual_length(p));
    } else if (std::strcmp(name, "stroke-dasharray") == 0) {
        parse_dash_array(p, value, attr);
    } else if (std::strcmp(name, "stroke-dashoffset") == 0) {
        attr->dash_offset = svg_parse_length(p, value, 0.0f, svg_actual_length(p));
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
        attr->stroke_opacity = clamp01(svg_atof(value));
    } else if (std::strcmp(name, "stroke-linecap") == 0) {
        if (std::strcmp(value, "round") == 0) attr->line_cap = SVGLineCap::Round;
        else if (std::strcmp(value, "square") == 0) attr->line_cap = SVGLineCap::Square;
        else attr->line_cap = SVGLineCap::Butt;
    } else if (std::strcmp(name, "stroke-linejoin") == 0) {
        if (std::strcmp(value, "round") == 0) attr->line_join = SVGLineJoin::Round;
        else if (std::strcmp(value, "bevel") == 0) attr->line_join = SVGLineJoin::Bevel;
        else attr->line_join = SVGLineJoin::Miter;
    } else if (std::strcmp(name, "stroke-miterlimit") == 0) {
        const float limit = static_cast<float>(svg_atof(value));
        attr->miter_limit = limit < 0.0f ? 0.0f : limit;
    } else if (std::strcmp(name, "fill-rule") == 0) {
        attr->fill_rule = std::strcmp(value, "evenodd") == 0 ? SVGFillRule::EvenOdd : SVGFillRule::NonZero;
    } else if (std::strcmp(name, "font-size") == 0) {
        attr->font_size = svg_parse_length(p, value, 0.0f, svg_actual_length(p));
    } else if (std::strcmp(name, "transform") == 0) {
        float xform[6];
        svg_parse_transform(xform, value);
        // The element's own transform applies first, then the inherited one: translate(10,0)
        // inside a scale(2) group sends x = 0 to 20.
        svg_xform_multiply(xform, attr->transform);
        std::memcpy(attr->transform, xform, sizeof(xform));
    } else if (std::strcmp(name, "stop-color") == 0) {
        attr->stop_color = svg_parse_color(value);
    } else if (std::strcmp(name, "stop-opacity") == 0) {
        attr->stop_opacity = clamp01(svg_atof(value));
    } else if (std::strcmp(name, "offset") == 0) {
        // With a length of 1, "50%" and "0.5" both become 0.5.
        attr->stop_offset = svg_parse_length(p, value, 0.0f, 1.0f);
    } else if (std::strcmp(name, "paint-order") == 0) {
        attr->paint_order = static_cast<uint8_t>(parse_paint_order(value));
    } else if (std::strcmp(name, "id") == 0) {
        svg_copy_text(attr->id, value, 64);
    } else if (std::strcmp(name, "class") == 0) {
        // Shares its counter with `svg_parse_style`. A rule that names its own class costs two
        // levels a round, one here and one there, so the recursion ends after eight rounds.
        if (p->style_depth < MAX_STYLE_DEPTH) {
            ++p->style_depth;
            apply_class(p, value);
            --p->style_depth;
        }
    } else {
        return 0;
    }
    return 1;
}

// Splits the text at ';' and each declaration at its first ':', then passes the trimmed parts to
// `svg_parse_attribute`. So " fill : red ;" sets fill to "red", and names that function does not
// know are ignored.
void svg_parse_style(SVGParser* p, const char* text) {
    if (p->style_depth >= MAX_STYLE_DEPTH) return;
    ++p->style_depth;
    const char* s = text;
    while (*s) {
        while (*s && svg_is_space(*s)) ++s;
        const char* start = s;
        while (*s && *s != ';') ++s;
        const char* end = s;
        if (*s) ++s;
        while (end > start && (svg_is_space(end[-1]) || end[-1] == ';')) --end;
        // Nothing between two semicolons, or just spaces. `s` has already moved on, so the loop
        // still advances.
        if (end == start) continue;
        // Without a colon the whole text becomes the name and the value is empty.
        const char* colon = start;
        while (colon < end && *colon != ':') ++colon;
        const char* name_end = colon;
        while (name_end > start && (svg_is_space(name_end[-1]) || name_end[-1] == ':')) --name_end;
        const char* value = colon;
        while (value < end && (*value == ':' || svg_is_space(*value))) ++value;
        char name_buffer[512], value_buffer[512];
        // Copies are needed because the text may belong to a shared rule and must not be cut in
        // place. Names and values longer than 511 characters are truncated.
        const int name_length  = static_cast<int>(name_end - start) < 511 ? static_cast<int>(name_end - start) : 511;
        const int value_length = static_cast<int>(end - value) < 511 ? static_cast<int>(end - value) : 511;
        std::memcpy(name_buffer, start, static_cast<size_t>(name_length));
        name_buffer[name_length] = '\0';
        std::memcpy(value_buffer, value, static_cast<size_t>(value_length));
        value_buffer[value_length] = '\0';
        svg_parse_attribute(p, name_buffer, value_buffer);
    }
    --p->style_depth;
}

// Parses a terminated, writable text, which is altered on the way. The caller owns the returned
// image and frees it with `delete_svg_image`; null means that memory ran out at the start. A
// document without shapes still gives an image.
SVGImage* parse_svg(char* text, const char* units, float dpi) {
    auto* p = static_cast<SVGParser*>(std::calloc(1, sizeof(SVGParser)));
    if (!p) return nullptr;
    p->image = static_cast<SVGImage*>(std::calloc(1, sizeof(SVGImage)));
    if (!p->image) {
        std::free(p);
        return nullptr;
    }
    // The root record supplies the defaults that elements inherit. What is not set here stays zero
    // from `calloc`, so there is no stroke and the fill colour is 0, black.
    SVGAttributes* root = &p->attributes[0];
    svg_xform_identity(root->transform);
    root->opacity        = 1.0f;
    root->fill_opacity   = 1.0f;
    root->stroke_opacity = 1.0f;
    root->stroke_width   = 1.0f;
    root->line_join      = SVGLineJoin::Miter;
    root->line_cap       = SVGLineCap::Butt;
    root->miter_limit    = 4.0f;
    root->fill_rule      = SVGFillRule::NonZero;
    root->stop_opacity   = 1.0f;
    // Kind 1 is a plain colour, so an element without a fill attribute is still filled.
    root->fill_kind      = 1;
    root->visible        = 1;
    root->paint_order    = SVG_PAINT_ORDER_DEFAULT;
    p->dpi = dpi;

    svg_tokenize(text, start_element, end_element, parse_style_sheet, p);
    // The order is fixed: gradients need the full list of definitions and points that still match
    // the shapes' transforms, and the fit then scales points and gradients together and inverts
    // the matrices.
    svg_resolve_gradients(p);
    svg_fit_view_box(p, units);

    // Taken out before the parser is freed. The image outlives it; rules, pending paths, gradient
    // definitions and the point buffer do not.
    SVGImage* image = p->image;
    for (SVGStyleRule* rule = p->style_rules; rule;) {
        SVGStyleRule* next = rule->next;
        std::free(rule->class_name);
        std::free(rule->declarations);
        std::free(rule);
        rule = next;
    }
    delete_svg_paths(p->pending_paths);
    svg_delete_gradient_data(p->gradients);
    std::free(p->points);
    std::free(p);
    return image;
}

SVGImage* parse_svg_file(const char* path, const char* units, float dpi) {
    // A folder opens and seeks like a file of absurd size: read regular files only.
    std::error_code error;
    // The form with an error code reports a failed lookup as false instead of throwing.
    if (!path || !std::filesystem::is_regular_file(path, error)) return nullptr;
    // Binary mode keeps the bytes read equal to the size measured below.
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    char* data = nullptr;
    SVGImage* image = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            // One byte more than the file for the terminator the tokenizer stops at. An empty file
            // is parsed as empty text.
            data = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
            // A short read gives no image, so a partly read document is not parsed.
            if (data && std::fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
                data[size] = '\0';
                image = parse_svg(data, units, dpi);
            }
        }
    }
    std::fclose(file);
    // The buffer can go now, since the parsed records keep copies of ids and points. `data` is
    // null if the size could not be found, which `free` accepts.
    std::free(data);
    return image;
}

} // namespace velumo
