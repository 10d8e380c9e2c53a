// The browser tests' one check: a named expectation, counted, and printed when it fails
// ("FAIL NAME: DETAIL"), so that each test ends with its tally and the failures stand out.
//
//   check('the menu shows the title', await shows(page, 'title'), detail)

export const tally = { passed: 0, failed: 0 };

export function check(name, ok, detail = '') {
  if (ok) {
    tally.passed++;
  } else {
    tally.failed++;
    console.log(`FAIL ${name}${detail ? ': ' + detail : ''}`);
  }
  return ok;
}
