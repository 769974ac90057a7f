// What the catalogue's browser walks share: the checks, whose failures are printed as
// "FAIL what" and counted into the exit code, the HTML of every document a page loads kept
// under <out>/pages for tidy, screenshots and a page's text.
'use strict';
const fs = require('fs');
const path = require('path');

// The helpers of one walk writing to out; pages are numbered on from firstPage.
function walk(out, firstPage = 0) {
  fs.mkdirSync(path.join(out, 'pages'), { recursive: true });
  let failures = 0;
  let pageNo = firstPage;

  function check(ok, what) {
    if (!ok) {
      failures++;
      console.log('FAIL ' + what);
    }
  }

  // Keeps the HTML of every document the page loads, but those whose address skip accepts.
  function record(page, skip = () => false) {
    page.on('response', async (response) => {
      if (response.request().resourceType() !== 'document') return;
      if (skip(response.url())) return;
      try {
        const body = await response.text();
        pageNo++;
        fs.writeFileSync(path.join(out, 'pages', String(pageNo).padStart(3, '0') + '.html'), body);
      } catch (e) {
        // A document replaced before its body was read: the next one is recorded.
      }
    });
  }

  async function text(page) {
    return page.innerText('body');
  }

  async function shot(page, name) {
    await page.screenshot({ path: path.join(out, name + '.png'), fullPage: true });
  }

  // 0 when every check held, else 1.
  function exitCode() {
    return failures === 0 ? 0 : 1;
  }

  return { check, record, text, shot, exitCode };
}

module.exports = { walk };
