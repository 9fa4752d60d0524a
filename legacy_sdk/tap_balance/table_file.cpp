/*
 * Reads and writes the text forms of a table. Number_reader splits the text at white space and
 * converts each token with from_chars, which ignores the process locale. parse_rows reads the size
 * line, makes a zero table of that shape and fills mV and gain from five numbers per row.
 * parse_user_file reads the hash line first, and parse_master_file hashes the rows it has read.
 * Faults return at once with the count of numbers read in the failing part.
 */
#include "legacy_sdk/tap_balance/table_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tap_balance {

namespace {

constexpr int file_columns = 5;

// Whitespace-separated numbers of a file, as the C library's scanf would see them in the C locale.
class Number_reader {
public:
    explicit Number_reader(std::string_view text) : text_(text) {}

    template <class Number>
    bool read(Number& value)
    {
        std::string_view token = next_token();
        // from_chars does not take a leading '+', so one is dropped here; "++1" still fails.
        if (!token.empty() && token.front() == '+')
            token.remove_prefix(1);
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // The whole token must convert, so "1.5" read as an int, "1.5x", or the empty token at the
        // end of the text all fail, as do out-of-range values.
        return error == std::errc() && end == token.data() + token.size() && !token.empty();
    }

private:
    std::string_view next_token()
    {
        while (position_ < text_.size() && is_space(text_[position_]))
            ++position_;
        std::size_t start = position_;
        while (position_ < text_.size() && !is_space(text_[position_]))
            ++position_;
        return text_.substr(start, position_ - start);
    }

    // Matches space, tab, newline, vertical tab, form feed and carriage return, the white space of
    // the C locale.
    static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string_view text_;
    std::size_t position_ = 0;
};

// Reads up to count numbers; answers how many were read before the first that was not one.
template <class Number>
int read_numbers(Number_reader& reader, Number* values, int count)
{
    // Stops at the first failure; values past it are left as they were.
    for (int i = 0; i < count; ++i) {
        if (!reader.read(values[i]))
            return i;
    }
    return count;
}

// The table holds floats: a row read as doubles must fit them before it is narrowed.
template <class Number>
bool row_fits_table(const Number (&values)[file_columns])
{
    for (Number value : values) {
        // For doubles this rejects values that a float cannot hold, such as 1e39. For floats it
        // rejects "inf" and "nan", which from_chars accepts.
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
            return false;
    }
    return true;
}

Parsed_file fault(File_fault kind, int values)
{
    Parsed_file parsed;
    parsed.fault = kind;
    parsed.values = values;
    return parsed;
}

// The size line and the rows that follow it; Number is the type each row value is read as.
template <class Number>
Parsed_file parse_rows(Number_reader& reader, int pixel_values)
{
    int size[2];
    int read = read_numbers(reader, size, 2);
    if (read != 2)
        return fault(File_fault::size_values, read);
    const int rows = size[0];
    const int taps = size[1];
    // The counts are checked before make_table, so no allocation is made from an unchecked size.
    if (!valid_table_shape(rows, taps))
        return fault(File_fault::shape, 2);
    Parsed_file parsed;
    parsed.table = make_table(rows, taps, pixel_values);
    for (int row = 0; row < rows; ++row) {
        // All five columns are read and checked for each row, but only the first taps gains are
        // stored; a 2-tap row's last two numbers are dropped.
        Number values[file_columns];
        read = read_numbers(reader, values, file_columns);
        // read counts the numbers of this row only; a row that parsed fully but does not fit a
        // float reports 5.
        if (read != file_columns || !row_fits_table(values))
            return fault(File_fault::row_values, read);
        parsed.table.mV[row] = static_cast<float>(values[0]);
        for (int tap = 0; tap < taps; ++tap)
            parsed.table.gain[tap][row] = static_cast<float>(values[1 + tap]);
    }
    return parsed;
}

void append_number(std::string& text, float value)
{
    char field[64];
    // Fixed notation with seven decimals: 1.5f gives "1.5000000". If the conversion reports an
    // error, nothing is appended.
    auto [end, error] = std::to_chars(field, field + sizeof field, static_cast<double>(value), std::chars_format::fixed, 7);
    text.append(field, error == std::errc() ? end : field);
}

std::string file_name_text(std::string_view text)
{
    std::string safe(text);
    for (char& c : safe) {
        auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and the characters reserved in Windows file names become '_'. strchr
        // also matches the terminating null, but a null char is already caught by byte < 0x20.
        if (byte < 0x20 || byte == 0x7F || std::strchr("<>:\"/\\|?*", c))
            c = '_';
    }
    return safe;
}

}  // namespace

std::string format_user_file(const TapBalanceTable& table)
{
    std::string text;
    const char* separator = "";
    // The hash written is computed from the rows being written, not taken from table.hash.
    for (std::uint8_t byte : table_hash(table)) {
        text += separator;
        text += std::to_string(byte);
        separator = " ";
    }
    text += '\n';
    text += std::to_string(table.num_rows);
    text += ' ';
    text += std::to_string(table.num_taps);
    text += '\n';
    for (int row = 0; row < table.num_rows; ++row) {
        append_number(text, table.mV[row]);
        for (int tap = 0; tap < table.num_taps; ++tap) {
            text += ' ';
            append_number(text, table.gain[tap][row]);
        }
        // Two zero gains pad a 2-tap row to the five columns that parse_rows reads back.
        text += table.num_taps == 2 ? " 0 0\n" : "\n";
    }
    return text;
}

Parsed_file parse_user_file(std::string_view text, int pixel_values)
{
    Number_reader reader(text);
    int hash[20];
    int read = read_numbers(reader, hash, 20);
    if (read != 20)
        return fault(File_fault::hash_values, read);
    for (int i = 0; i < 20; ++i) {
        // The range is checked only after all 20 numbers have parsed; values then gives the index
        // of the first byte out of range.
        if (hash[i] < 0 || hash[i] > 255)
            return fault(File_fault::hash_values, i);
    }
    // User files read their rows as floats directly, while master files read doubles and narrow
    // them.
    Parsed_file parsed = parse_rows<float>(reader, pixel_values);
    // The hash from the file is stored as given and is not compared with the rows here.
    for (int i = 0; i < 20; ++i)
        parsed.table.hash[i] = static_cast<std::uint8_t>(hash[i]);
    return parsed;
}

Parsed_file parse_master_file(std::string_view text, int pixel_values)
{
    Number_reader reader(text);
    Parsed_file parsed = parse_rows<double>(reader, pixel_values);
    // Only a table that parsed without a fault is hashed.
    if (parsed.fault == File_fault::none)
        parsed.table.hash = table_hash(parsed.table);
    return parsed;
}

int selection_of_file(std::string_view name)
{
    // "20MHz" is checked first, so a name holding both picks the 20 MHz table.
    if (name.find("20MHz") != std::string_view::npos)
        return TAP_BALANCE_SELECT_20MHZ;
    if (name.find("40MHz") != std::string_view::npos)
        return TAP_BALANCE_SELECT_40MHZ;
    return -1;
}

std::string user_file_name(std::string_view model, std::string_view serial, int selection)
{
    // Any selection other than the 20 MHz one gets the 40 MHz suffix.
    return "oru_" + file_name_text(model) + "_" + file_name_text(serial) +
           (selection == TAP_BALANCE_SELECT_20MHZ ? "_20MHz.txt" : "_40MHz.txt");
}

}  // namespace tap_balance
