// Drives chromium (headless, through playwright-core) through the system index lists as a new
// user would: the form, a browse and its pages, the tree of the classification, the full
// display of a class, find mode in the name authorities. Arguments: the catalogue's address,
// the folder for screenshots and the HTML of every page, and the mode: "walk" (the whole
// road, one node per level not set) or "single" ([TreeView] SingleNodePerLevel "Y").
// Prints "FAIL what" for each failed check; exit code 1 then.
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, out, mode] = process.argv.slice(2);
// The single mode's pages are numbered from 501, beside the walk's.
const { check, record, shot, exitCode } = walk(out, mode === 'single' ? 500 : 0);

async function follow(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

// The list of an index of the form from a term.
async function list(page, code, term) {
  await page.selectOption('select[name="SCAN_CODE"]', code);
  await page.fill('input[name="SCAN_START"]', term);
  await follow(page, 'input[type="submit"][value="Show"]');
}

async function rows(page) {
  return page.$$eval('#sysix tr.entry', (trs) => trs.map((tr) => tr.innerText.trim()));
}

const opener = (level, idn) => `a.node[href*="node-open?LEVEL=${level}&IDN=${idn}"]`;
const closer = (level, idn) => `a.node[href*="node-close?LEVEL=${level}&IDN=${idn}"]`;

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const context = await browser.newContext();
    const a = await context.newPage();
    record(a);
    await a.goto(base);
    await follow(a, 'text=System indexes');
    check((await a.$('select[name="SCAN_CODE"] option[value="HEA:CLS"]')) !== null, 'form: the classification offered');
    await list(a, 'HEA:CLS', '');
    let r = await rows(a);
    check(r.length === 10 && r[0].startsWith('Archives'), 'browse: ten classes from the start: ' + r.join(' | '));
    if (mode === 'single') {
      // One open node per level: 100, its 200, then 300 of the same level as 100.
      await follow(a, opener(0, 100));
      await follow(a, opener(1, 200));
      await follow(a, opener(0, 300));
      check((await a.$$('a.node[href*="node-close"]')).length === 1, 'single: one node open');
      check((await a.$(closer(0, 300))) !== null, 'single: the last one open');
      check((await a.$(closer(0, 100))) === null && (await a.$(closer(1, 200))) === null, 'single: the others closed');
      await shot(a, 'single-node');
      return;
    }
    await shot(a, 'list');
    // The next page and back.
    await follow(a, '#next-page');
    r = await rows(a);
    check(r.some((t) => t.startsWith('Songs')), 'next page: Songs');
    await follow(a, '#previous-page');
    const back = await rows(a);
    check(back.length > 0 && !back.some((t) => t.startsWith('Songs')), 'previous page: the classes before Songs');
    // A node opened after the step back keeps that page.
    const first = await a.$('a.node[href*="node-open?LEVEL=0"]');
    check(first !== null, 'previous page: a node to open');
    if (first !== null) {
      await Promise.all([a.waitForNavigation(), first.click()]);
      const after = await rows(a);
      check(after[0] === back[0], 'step back kept: ' + after[0] + ' / ' + back[0]);
      await follow(a, 'a.node[href*="node-close?LEVEL=0"]');
    }

    // The tree from the first page: three levels, each under its node.
    await list(a, 'HEA:CLS', '');
    await follow(a, opener(0, 100));
    r = await rows(a);
    const at = r.findIndex((t) => t.includes('Knowledge and its keeping'));
    check(at >= 0 && r[at + 1].includes('Libraries') && r[at + 2].includes('Archives'), 'open 100: its classes below it');
    check((await a.$(opener(1, 200) + ' span.closed.sub')) !== null, 'open 100: Libraries one level deeper');
    await follow(a, opener(1, 200));
    await follow(a, opener(2, 210));
    const indents = await a.$$eval('#sysix tr.entry', (trs) =>
      trs.filter((tr) => tr.innerText.includes('Shelving')).map((tr) => tr.querySelectorAll('span.indent').length));
    check(indents.includes(2), 'third level indented twice: ' + indents.join(','));
    check((await a.$$('a.node[href*="node-close"]')).length === 3, 'three nodes open');
    await shot(a, 'open-tree');
    // Without one node per level, 300 opens beside 100 and 200.
    await follow(a, opener(0, 300));
    check((await a.$(closer(0, 100))) !== null && (await a.$(closer(1, 200))) !== null &&
          (await a.$(closer(0, 300))) !== null, 'all three stay open');
    await follow(a, closer(0, 300));
    await follow(a, closer(0, 100));
    check((await a.$(closer(0, 100))) === null, 'closed 100');
    check((await rows(a)).length === 10, 'closed 100: its classes gone');
    await follow(a, opener(0, 100));

    // The full display of a class with its groups and links.
    await follow(a, '#sysix a.entry:text-is("Shelving")');
    let body = await a.innerText('body');
    check(body.includes('Classification: Shelving'), 'full: caption');
    check(body.includes('K 1.1.1'), 'full: notation');
    check((await a.$('#broader a.entry:text("K 1.1 Library buildings")')) !== null, 'full: the broader class');
    check((await a.$('#entry a.index:text("Shelving")')) !== null, 'full: the index link');
    check((await a.$('#entry a.set:text("TITLES")')) !== null, 'full: the titles link');
    await shot(a, 'full-display');
    await follow(a, '#entry a.set');
    check((await a.innerText('body')).includes('Quillon shelving almanac'), 'titles of the class');

    // Find mode in the name authorities, an entry of another file code: the tree goes.
    await a.goto(base + '/' + a.url().split('/').slice(-2, -1)[0].replace(/-\d{5}$/, '') + '-09000/form/sysix');
    await list(a, 'HEA:AUT', 'q*');
    r = await rows(a);
    check(r.length === 1 && r[0].includes('Quillon, Ada'), 'find mode: the authority found: ' + r.join(' | '));
    await follow(a, '#sysix a.entry');
    check((await a.innerText('body')).includes('Quillon, Ada'), 'full: the authority');
    await follow(a, 'text=System indexes');
    await list(a, 'HEA:CLS', '');
    check((await a.$$('a.node[href*="node-close"]')).length === 0, 'another file code dropped the tree');
  } catch (e) {
    check(false, 'exception: ' + e.message);
  } finally {
    await browser.close();
    process.exit(exitCode());
  }
})();
