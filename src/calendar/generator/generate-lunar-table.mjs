// Builds the 150-row lunar year table (src/calendar/LunarYearTable.cpp) from the lunar-javascript
// library, decodes it again with the same steps as LunarDate and compares every day of 1901-2050
// with the library, so a row can only be written if it reproduces the source exactly.
//
//   node generate-lunar-table.mjs          write ../LunarYearTable.cpp
//   node generate-lunar-table.mjs --check  regenerate and compare with the committed file
//
// The ICU Chinese calendar built into Node is read as a second opinion only: rows on which it
// differs are listed but do not stop the run. ICU works from its own astronomical approximation
// and departs from the published calendar where a new moon falls close to midnight (it puts the
// leap month of 1987 after the 7th month instead of the 6th, for one).

import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { Solar } = require('lunar-javascript');
const libraryVersion = require('lunar-javascript/package.json').version;

const FIRST_YEAR = 1901;
const LAST_YEAR = 2050;
const here = dirname(fileURLToPath(import.meta.url));
const tablePath = join(here, '..', 'LunarYearTable.cpp');

const MS_PER_DAY = 86400000;
const dayIndex = (y, m, d) => Date.UTC(y, m - 1, d) / MS_PER_DAY;
const civil = (index) => {
    const t = new Date(index * MS_PER_DAY);
    return [t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate()];
};

// Each source answers, for a Gregorian day, the lunar month number, whether it is a leap month
// and the day within the month.
function fromLunarJavascript(y, m, d) {
    const lunar = Solar.fromYmd(y, m, d).getLunar();
    return { month: Math.abs(lunar.getMonth()), leap: lunar.getMonth() < 0, day: lunar.getDay() };
}

let icuFormat = null;
function fromIcu(y, m, d) {
    icuFormat ??= new Intl.DateTimeFormat('en-u-ca-chinese', {
        timeZone: 'UTC', month: 'numeric', day: 'numeric',
    });
    const parts = icuFormat.formatToParts(new Date(Date.UTC(y, m - 1, d)));
    const month = parts.find((p) => p.type === 'month').value;
    const day = parts.find((p) => p.type === 'day').value;
    return { month: parseInt(month, 10), leap: month.endsWith('bis'), day: parseInt(day, 10) };
}

// The lunar months that cover the walk, from the first day of the first whole month: a month
// ends where the day number starts again at 1.
function lunarMonths(source) {
    const months = [];
    const from = dayIndex(FIRST_YEAR - 1, 11, 1);
    const to = dayIndex(LAST_YEAR + 2, 6, 30);
    for (let i = from; i <= to; ++i) {
        const l = source(...civil(i));
        if (l.day === 1) {
            months.push({ start: i, month: l.month, leap: l.leap, length: 0 });
        }
        const current = months.at(-1);
        if (!current) {
            continue;
        }
        if (l.month !== current.month || l.leap !== current.leap || l.day !== i - current.start + 1) {
            throw new Error(`day ${civil(i).join('-')} does not continue its month`);
        }
        current.length = l.day;
    }
    return months;
}

// Months that begin after the table's last day are never read by any date it serves; their
// length bits are left clear so that the last row keeps its established value (88 2a d8 03).
function buildRows(months) {
    const lastDay = dayIndex(LAST_YEAR, 12, 31);
    const rows = [];
    for (let year = FIRST_YEAR; year <= LAST_YEAR; ++year) {
        const jan1 = dayIndex(year, 1, 1);
        const k0 = months.findIndex((m) => m.start <= jan1 && jan1 < m.start + m.length);
        const first = months[k0];
        if (first.month !== 11 && first.month !== 12) {
            throw new Error(`${year}: 1 January lies in month ${first.month}`);
        }
        let mask = 0;
        let leap = 0;
        for (let k = 0; k < 16; ++k) {
            const m = months[k0 + k];
            if (m.start > lastDay) {
                break;
            }
            if (m.length === 30) {
                mask |= 1 << (15 - k);
            }
            if (k > 0 && m.leap) {
                if (leap !== 0) {
                    throw new Error(`${year}: two leap months within the row`);
                }
                leap = m.month;
            }
        }
        const dayOfMonth0 = jan1 - first.start + 1;
        rows.push([(first.month === 12 ? 0x80 : 0) | dayOfMonth0, mask >> 8, mask & 0xff, leap]);
    }
    return rows;
}

// The same steps as LunarDate in LunarDate.cpp, on a table held here.
function decode(rows, y, m, d) {
    if (y < FIRST_YEAR || y > LAST_YEAR) {
        return 0;
    }
    const [b0, b1, b2, leap] = rows[y - FIRST_YEAR];
    const start = b0 & 0x7f;
    const mask = b1 * 256 + b2;
    const M = [b0 & 0x80 ? 12 : 11];
    for (let k = 0; k < 15; ++k) {
        M.push(M[k] === leap ? -leap : (Math.abs(M[k]) % 12) + 1);
    }
    const L = M.map((_, k) => (mask & (1 << (15 - k)) ? 30 : 29));
    const n = dayIndex(y, m, d) - dayIndex(y, 1, 1);
    let month;
    let day;
    if (n <= L[0] - start) {
        day = start + n;
        month = M[0];
        if (y > FIRST_YEAR && decode(rows, y - 1, 12, 31) < 0) {
            month = -month;
        }
    } else {
        let c = L[0] - start;
        let i = 1;
        while (c < n && c + L[i] < n) {
            c += L[i];
            ++i;
        }
        month = M[i];
        day = n - c;
    }
    return month > 0 ? month * 100 + day : month * 100 - day;
}

function verifyDecoding(rows, source) {
    for (let i = dayIndex(FIRST_YEAR, 1, 1); i <= dayIndex(LAST_YEAR, 12, 31); ++i) {
        const l = source(...civil(i));
        const expected = (l.leap ? -1 : 1) * (l.month * 100 + l.day);
        const got = decode(rows, ...civil(i));
        if (got !== expected) {
            throw new Error(`${civil(i).join('-')}: table gives ${got}, source ${expected}`);
        }
    }
}

// Rows and Spring Festival dates that any correct table must reproduce.
const KNOWN_ROWS = {
    1901: [0x0b, 0x52, 0xba, 0x00], 1903: [0x83, 0xa9, 0x37, 0x05],
    2020: [0x87, 0xba, 0x55, 0x04], 2023: [0x8a, 0xa6, 0xd5, 0x02],
    2024: [0x14, 0x52, 0xda, 0x00], 2033: [0x81, 0xa5, 0x75, 0x0b],
    2034: [0x0b, 0x52, 0xb6, 0x00], 2050: [0x88, 0x2a, 0xd8, 0x03],
};
const KNOWN_SPRING_FESTIVALS = [
    [1901, 2, 19], [1903, 1, 29], [2000, 2, 5], [2020, 1, 25], [2021, 2, 12], [2022, 2, 1],
    [2023, 1, 22], [2024, 2, 10], [2025, 1, 29], [2026, 2, 17], [2033, 1, 31], [2034, 2, 19],
    [2050, 1, 23],
];

function verifyKnownValues(rows) {
    for (const [year, bytes] of Object.entries(KNOWN_ROWS)) {
        if (rows[year - FIRST_YEAR].join() !== bytes.join()) {
            throw new Error(`${year}: row ${hexRow(rows[year - FIRST_YEAR])}, expected ${hexRow(bytes)}`);
        }
    }
    for (const date of KNOWN_SPRING_FESTIVALS) {
        if (decode(rows, ...date) !== 101) {
            throw new Error(`${date.join('-')} is not the first day of the first month`);
        }
    }
}

const hex = (b) => '0x' + b.toString(16).padStart(2, '0');
const hexRow = (row) => row.map(hex).join(' ');

function render(rows) {
    const lines = rows.map((row, i) => `    { ${row.map(hex).join(', ')} }, // ${FIRST_YEAR + i}`);
    return `// Generated by generator/generate-lunar-table.mjs from lunar-javascript ${libraryVersion}.
// Do not edit by hand: regenerate, and compare with "node generate-lunar-table.mjs --check".
#include "calendar/LunarYearTable.h"

namespace tolvanik {

const std::array<LunarYearRow, kLunarTableYearCount> kLunarYearTable = { {
${lines.join('\n')}
} };

} // namespace tolvanik
`;
}

function compareWithIcu(rows) {
    let icuRows;
    try {
        icuRows = buildRows(lunarMonths(fromIcu));
    } catch (e) {
        console.log(`ICU comparison skipped: ${e.message}`);
        return;
    }
    const differing = rows
        .map((row, i) => [FIRST_YEAR + i, row, icuRows[i]])
        .filter(([, a, b]) => a.join() !== b.join());
    console.log(`ICU Chinese calendar differs on ${differing.length} of ${rows.length} rows`);
    for (const [year, a, b] of differing) {
        console.log(`  ${year}: table ${hexRow(a)}, ICU ${hexRow(b)}`);
    }
}

const rows = buildRows(lunarMonths(fromLunarJavascript));
verifyDecoding(rows, fromLunarJavascript);
verifyKnownValues(rows);
console.log(`${rows.length} rows decode to lunar-javascript ${libraryVersion}`
    + ` on every day of ${FIRST_YEAR}-${LAST_YEAR}`);
compareWithIcu(rows);

const text = render(rows);
if (process.argv.includes('--check')) {
    let committed = '';
    try {
        committed = readFileSync(tablePath, 'utf8');
    } catch {
        // A missing file counts as a difference.
    }
    if (committed !== text) {
        console.error(`${tablePath} differs from the regenerated table`);
        process.exit(1);
    }
    console.log(`${tablePath} matches the regenerated table`);
} else {
    writeFileSync(tablePath, text);
    console.log(`wrote ${tablePath}`);
}
