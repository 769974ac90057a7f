// Drives chromium (headless, through playwright-core) through the catalogue's searches as a new
// user would: the simple search from the start page, the short list with its pages, ticks,
// sort links and facets, the other search forms, a search without hits, the index browse, full
// records and their copies links to the item lists, the selection view, the history. Arguments:
// the catalogue's address and the folder for screenshots and the HTML of every page. Prints
// "FAIL what" for each check that fails; exit code 1 on a failure. A dialog that opens is a
// failure (no title of a record may run as script).
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, out] = process.argv.slice(2);
const walker = walk(out);
const { check, text, shot, exitCode } = walker;

// Keeps every page's HTML; a dialog is a failure.
function record(page) {
  walker.record(page);
  page.on('dialog', async (dialog) => {
    check(false, 'a dialog opened: ' + dialog.message());
    await dialog.dismiss();
  });
}

async function follow(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

async function numberOf(page, id) {
  return Number(await page.innerText('#' + id));
}

// The authors column of the list, in order.
async function authors(page) {
  return page.$$eval('tr.entry', (rows) => rows.map((r) => r.children[3].innerText.trim()));
}

async function search(page, words) {
  await page.click('a:text-is("Search")');
  await page.fill('input[name="V1"]', words);
  await follow(page, 'input[value="Search"]');
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const context = await browser.newContext();
    const a = await context.newPage();
    record(a);
    await a.goto(base);
    await shot(a, 'form');

    // ---- A simple search from the start page: the short list. ----
    await search(a, 'quillwort');
    let body = await text(a);
    check(body.includes('Results'), 'list: its page');
    check((await numberOf(a, 'first')) === 1 && (await numberOf(a, 'last')) === 10, 'list: entries 1 to 10');
    const hits = await numberOf(a, 'hits');
    check(hits === 15, 'list: 15 hits, not ' + hits);
    check((await a.innerText('#query')) === 'WRD=quillwort', 'list: the find text');
    check((await a.locator('tr.entry').count()) === 10, 'list: ten rows');
    check(await a.isVisible('#next-page'), 'list: a next button');
    check(!(await a.isVisible('#previous-page')), 'list: no previous button on page 1');
    check(body.includes('<script>alert(1)</script>') && body.includes('"><img src=x onerror=alert(2)>'),
      'list: the title with markup shown as text');
    check((await a.locator('#short-list img[src="x"]').count()) === 0, 'list: no picture from a title');
    // The author with markup is text in the author facet too (the newest title comes first).
    const facet = a.locator('a.facet', { hasText: /<script>alert\(1\)<\/script>/i });
    check((await facet.count()) === 1, 'facet: the author with markup as a facet entry');
    check((await a.locator('#facets script, #facets img').count()) === 0, 'facet: no script or picture element');
    await shot(a, 'list');

    // The record with markup in full: its title as text, its javascript: address no link; the
    // search word marked; previous and next.
    await follow(a, 'a.full:text-is("1")');
    body = await text(a);
    check(body.includes('<script>alert(1)</script>'), 'full: the title as text');
    check(body.includes('javascript://%0Aalert(3)'), 'full: the address shown');
    check((await a.locator('#record a[href^="javascript"]').count()) === 0, 'full: no javascript link');
    check((await a.locator('#record mark').count()) >= 1, 'full: the search word marked');
    check((await a.innerText('#place')) === '1', 'full: place 1');
    await shot(a, 'full');
    // Its copies: the title with markup is text in the item list too.
    const markupIdn = await a.getAttribute('#record', 'data-idn');
    const home = await a.getAttribute('a:text-is("Search")', 'href');
    await a.goto(home + '/item-global?BASE=L-BIB&IDN=' + markupIdn);
    check((await text(a)).includes('<script>alert(1)</script>'), 'items: the title with markup as text');
    check((await a.locator('#title script, #title img').count()) === 0, 'items: no script or picture from the title');
    await shot(a, 'items-markup');
    await a.goBack();
    await follow(a, '#next-record');
    check((await a.innerText('#place')) === '2', 'full: the next record');
    await follow(a, '#previous-record');
    check((await a.innerText('#place')) === '1', 'full: the previous record');
    await follow(a, 'a:text-is("Fields")');
    check((await a.locator('a.tab.current').innerText()) === 'Fields', 'full: the second format tab');
    await follow(a, 'a:text-is("Back to the list")');

    // Paging.
    await follow(a, '#next-page');
    check((await numberOf(a, 'first')) === 11 && (await numberOf(a, 'last')) === 15, 'page 2: entries 11 to 15');
    check((await a.locator('tr.entry').count()) === 5, 'page 2: five rows');
    await follow(a, '#previous-page');
    check((await numberOf(a, 'first')) === 1, 'back on page 1');

    // A tick: the page comes back anchored after the ticked entry, its box checked.
    await Promise.all([a.waitForNavigation(), a.click('#pos3')]);
    await a.waitForFunction(() => location.hash === '#pos4');
    check(await a.isChecked('#pos3'), 'tick: box 3 checked');
    check(!(await a.isChecked('#pos4')), 'tick: box 4 not checked');
    await follow(a, '#select-all');
    check((await a.locator('tr.entry input:checked').count()) === 10, 'select all: ten boxes checked');
    await follow(a, '#deselect-all');
    check((await a.locator('tr.entry input:checked').count()) === 0, 'deselect all: none checked');

    // A sort link on a column head, and a second click that reverses the order.
    await follow(a, 'a.sort:text-is("Author")');
    const up = await authors(a);
    check(up[0] <= up[up.length - 1], 'sort: authors ascending ' + up.join(' | '));
    check((await a.innerText('#sort')) === 'Author and title', 'sort: its name');
    await follow(a, 'a.sort:text-is("Author")');
    const down = await authors(a);
    check(down[0] >= down[down.length - 1] && down[0] !== up[0], 'sort: reversed ' + down.join(' | '));

    // A facet narrows the set; each facet is headed by its index's name.
    const heads = await a.$$eval('table.facet th', (h) => h.map((e) => e.innerText.trim()));
    check(heads.includes('Year of publication') && heads.includes('Author') && !heads.some((t) => /^[A-Z0-9]{3}$/.test(t)),
          'facets: headed by words, not index codes: ' + heads.join(' | '));
    const year = a.locator('a.facet', { hasText: '2002' });
    check((await year.count()) === 1, 'facet: the year 2002');
    await Promise.all([a.waitForNavigation(), year.first().click()]);
    check((await numberOf(a, 'hits')) === 7, 'facet: seven hits of 2002 left');
    check((await a.innerText('#query')).includes('YEA=2002'), 'facet: the narrowed find text');

    // The filter form: the years of the list.
    await search(a, 'quillwort');
    await follow(a, 'a:text-is("Narrow by year")');
    await a.fill('#v1', '2001');
    await a.fill('#v2', '2001');
    await follow(a, 'input[value="Narrow"]');
    check((await numberOf(a, 'hits')) === 7, 'filter: seven hits of 2001');
    const years = await a.$$eval('tr.entry', (rows) => rows.map((r) => r.children[5].innerText.trim()));
    check(years.length > 0 && years.every((y) => y === '2001'), 'filter: the years of 2001 only ' + years.join(','));

    // The list narrowed by a field of the REFINE list: a search within the current set.
    await a.selectOption('#refine', 'AUT');
    await a.fill('form:not(#search-form) input[name="V1"]', 'writer');
    await follow(a, 'input[value="Narrow"]');
    check((await numberOf(a, 'hits')) === 7, 'refine: the seven of 2001 by writers');
    check((await a.innerText('#query')).endsWith(' AND AUT=writer*'), 'refine: within the set');

    // ---- The fixed-field form. ----
    await a.click('a:text-is("Search")');
    await follow(a, 'a:text-is("Title, name and year")');
    await a.fill('#v1', 'quillwort');
    await a.fill('#v3', '2002');
    await follow(a, 'input[value="Search"]');
    check((await a.innerText('#query')) === 'WTI=quillwort AND YEA=2002', 'fixed fields: the find text');
    check((await numberOf(a, 'hits')) === 7, 'fixed fields: seven hits');

    // ---- The search language. ----
    await a.click('a:text-is("Search")');
    await follow(a, 'a:text-is("Search language")');
    await a.fill('#ccl', 'WTI=quillwort AND WTI=bindweed');
    await follow(a, 'input[value="Search"]');
    check((await numberOf(a, 'hits')) === 14, 'expert: fourteen hits');

    // ---- The complex form: each row's result, then the combination. ----
    await a.click('a:text-is("Search")');
    await follow(a, 'a:text-is("Search in steps")');
    await a.selectOption('select[name="F1"]', 'WTI');
    await a.fill('form:not(#search-form) input[name="V1"]', 'quillwort');
    await a.selectOption('select[name="F2"]', 'WTI');
    await a.fill('input[name="V2"]', 'bindweed');
    await shot(a, 'form-complex');
    await follow(a, 'input[value="Search"]');
    check((await text(a)).includes('Search in steps: the results'), 'complex: find-complex-result');
    check((await a.innerText('#result1')) === '15', 'complex: row 1 has 15 hits');
    check((await a.innerText('#result2')) === '14', 'complex: row 2 has 14 hits');
    check((await a.innerText('#total')) === '14', 'complex: the combination 14');
    check((await a.locator('select[name="F1"] option[selected]').getAttribute('value')) === 'WTI', 'complex: row 1 code kept');
    await follow(a, '#total a');
    check((await numberOf(a, 'hits')) === 14, 'complex: the combination shown');

    // ---- Several libraries: the history page. ----
    await a.click('a:text-is("Search")');
    await follow(a, 'a:text-is("Several libraries")');
    check(await a.isChecked('input[name="BASE"][value="L-BIB"]'), 'multi-base: the library ticked');
    await a.selectOption('select[name="F1"]', 'WTI');
    await a.fill('form:not(#search-form) input[name="V1"]', 'puget');
    await follow(a, 'input[value="Search"]');
    check((await text(a)).includes('Search history'), 'multi-base: the history page');

    // ---- Without hits: message 160 on the page before. ----
    await search(a, 'zzyzxq');
    body = await text(a);
    check(body.includes('Nothing was found.'), 'no hits: message 160');
    check(body.includes('Search the catalogue'), 'no hits: the start page again');
    check((await a.inputValue('input[name="V1"]')) === 'zzyzxq', 'no hits: the words kept');
    await shot(a, 'no-hits');

    // ---- The index browse: pages forwards and backwards, an entry's records with the index
    // head, a search without hits in a browsable index, an entry taken into the form. ----
    await a.click('a:text-is("Search")');
    await follow(a, 'a:text-is("Browse an index")');
    await a.selectOption('#code', 'AUT');
    await a.fill('#term', 'm');
    await follow(a, 'input[value="Browse"]');
    check((await a.innerText('#index')) === 'Names', 'browse: the index');
    check((await a.locator('#scan tr.entry').count()) === 10, 'browse: ten entries');
    await shot(a, 'scan');
    const firstEntry = await a.innerText('#scan tr.entry >> nth=0');
    await follow(a, '#next-page');
    check((await a.innerText('#scan tr.entry >> nth=0')) !== firstEntry, 'browse: the next page');
    await follow(a, '#previous-page');
    check((await a.locator('#scan tr.entry').count()) >= 1, 'browse: the page before');
    await follow(a, '#scan a.entry-records >> nth=0');
    check(await a.isVisible('#index-rows'), 'entry: the index head above the list');
    check((await numberOf(a, 'hits')) >= 1, 'entry: its records');
    await shot(a, 'scan-entry');
    await a.click('a:text-is("Search")');
    await follow(a, 'a:text-is("Simple search")');
    await a.selectOption('#f1', 'AUT');
    await a.fill('#v1', 'm<i>x</i>');
    await follow(a, 'input[value="Search"]');
    check((await text(a)).includes('Nothing was found for your words'), 'proposed browse: its page');
    const rows = await a.$$eval('#scan tr.entry', (r) => r.map((x) => x.children[1].innerText));
    check(rows[5] === 'm<i>x</i>', 'proposed browse: the typed term as text after five entries: ' + rows.join(' | '));
    check((await a.locator('#scan i').count()) === 0, 'proposed browse: no markup from the term');
    await shot(a, 'scan-proposed');
    const taken = (await a.innerText('#scan tr.entry >> nth=6 >> td >> nth=1')).trim();
    await follow(a, '#scan tr.entry >> nth=6 >> a.take');
    check((await a.inputValue('#v1')) === taken, 'scan-take: the entry in the form: ' + taken);
    check((await a.locator('#f1 option[selected]').getAttribute('value')) === 'AUT', 'scan-take: the index chosen');

    // ---- A record from an outside link, the copies of a title and one copy in detail. ----
    const session = (await a.getAttribute('a:text-is("Search")', 'href'));
    await a.goto(session + '/full-record?BASE=L-BIB&IDN=000000001');
    check((await a.innerText('#idn')) === '000000001', 'full-record: the record by number');
    check((await a.locator('#record tr.line').count()) > 0, 'full-record: its lines');
    check((await a.locator('#record a.index').count()) >= 1, 'full-record: its index links');
    // Its copies' lines are this catalogue's own: text with their state, no link to another library.
    check((await a.locator('#record a.linked').count()) === 0, 'full-record: no copy as another library\'s');
    check(/On shelf|On loan, due/.test(await a.innerText('#record')), 'full-record: its copies with their state');
    // The monograph's copies line: its count, the link to its item list.
    const monographCopies = a.locator('#record tr.line', { has: a.locator('a.items') });
    check((await monographCopies.count()) === 1, 'full-record: one copies line');
    const counted = Number(await monographCopies.locator('td').innerText());
    // Its labels in words, no date that is not set, the orders' link in words.
    const labels = await a.locator('#record tr.line th').allInnerTexts();
    for (const code of ['SYSTEM_NO', 'AUTHOR', 'TITLE', 'EXTENT', 'ITEMS', 'COPIES', 'ORDERS', 'CHANGED'])
      check(!labels.includes(code), 'full-record: no label ' + code + ' in ' + labels.join(' | '));
    for (const word of ['Record number', 'Author', 'Title', 'Extent', 'Copy', 'Copies', 'On order'])
      check(labels.includes(word), 'full-record: the label ' + word + ' in ' + labels.join(' | '));
    const shown = await a.innerText('#record');
    check(!shown.includes('00.00.0000') && !labels.includes('Last changed'), 'full-record: no change date that is not set');
    check(!shown.includes('(the records)') && shown.includes('(show them)'), 'full-record: the orders link in words');
    await shot(a, 'full-record');
    await follow(a, '#record a.items');
    const itemsOf = new URL(a.url());
    check(itemsOf.pathname.endsWith('/item-global') && itemsOf.searchParams.get('BASE') === 'L-BIB' &&
      Number(itemsOf.searchParams.get('IDN')) === 1, 'full-record: the copies link to its items ' + a.url());
    const copies = await a.locator('#items tr.item').count();
    check(copies > 0 && copies === counted, 'items: the copies of title 1, as many as counted: ' + copies + ' / ' + counted);
    check((await a.locator('.title-hold a.hold').count()) === 1, 'items: one hold link for the title');
    check((await a.locator('#items a.hold').count()) === 0, 'items: none in the rows');
    await shot(a, 'items');
    await follow(a, '#items a.detail >> nth=0');
    check((await a.locator('#item tr.detail-line').count()) > 0, 'item detail: its lines');
    await shot(a, 'item-detail');

    // ---- The selection view: positions 4, 9 and 2 ticked in that order; 9 shown is place 2 of
    // 3, with 4 before it and 2 after it. ----
    await search(a, 'quillwort');
    for (const n of [4, 9, 2]) await Promise.all([a.waitForNavigation(), a.click('#pos' + n)]);
    await follow(a, '#view-selected');
    check((await a.innerText('#place')) === '1' && (await a.innerText('#count')) === '3', 'selection: place 1 of 3');
    check((await a.getAttribute('a.tab >> nth=0', 'href')).includes('NUM=000004'), 'selection: the first tick shown first');
    await follow(a, '#next-record');
    check((await a.getAttribute('a.tab >> nth=0', 'href')).includes('NUM=000009'), 'selection: 9 after 4');
    check((await a.innerText('#place')) === '2' && (await a.innerText('#count')) === '3', 'selection: 9 is place 2 of 3');
    check(/NUM=4$/.test(await a.getAttribute('#previous-record', 'href')), 'selection: previous 4');
    check(/NUM=2$/.test(await a.getAttribute('#next-record', 'href')), 'selection: next 2');
    await shot(a, 'selection');

    // ---- AUTO-FULL 1: a search of one hit shows its record in full, one of two hits the list. ----
    await a.click('a:text-is("Display options")');
    await a.waitForSelector('#auto');
    await a.fill('#auto', '1');
    await follow(a, 'input[value="Keep these options"]');
    const expert = async (query) => {
      await a.click('a:text-is("Search")');
      await follow(a, 'a:text-is("Search language")');
      await a.fill('#ccl', query);
      await follow(a, 'input[value="Search"]');
    };
    await expert('WTI=puget');
    check((await a.locator('#record').count()) === 1 && (await a.innerText('#count')) === '1', 'AUTO-FULL: one hit in full');
    await shot(a, 'auto-full');
    await expert('WTI=puget OR WTI=bible');
    check((await a.locator('#short-list').count()) === 1 && (await numberOf(a, 'hits')) === 2, 'AUTO-FULL: two hits as a list');
    await a.click('a:text-is("Display options")');
    await a.waitForSelector('#auto');
    await a.fill('#auto', '0');
    await follow(a, 'input[value="Keep these options"]');

    // ---- The demo's lending serial: its issues from the short list, a hold link per issue, the
    // volume and year filter, volume 1 kept on the second page, an issue in detail, the title
    // found by its union identifier, the copies of one sublibrary. ----
    await expert('WTI=quillon AND WTI=monthly');
    check((await a.locator('tr.entry a.items').count()) === 1, 'serial: the items link of its list row');
    const rowItems = await a.getAttribute('tr.entry a.items >> nth=0', 'href');
    // Its record in full: the copies line counts the fifteen issues and leads to their list, the
    // one the list row leads to.
    await follow(a, 'tr.entry a.full >> nth=0');
    const serialCopies = a.locator('#record tr.line', { has: a.locator('a.items') });
    check((await serialCopies.count()) === 1, 'serial in full: one copies line');
    check((await serialCopies.locator('td').innerText()) === '15', 'serial in full: fifteen issues counted');
    await shot(a, 'full-serial');
    const fullItems = await a.getAttribute('#record a.items', 'href');
    check(Number(new URL(fullItems, a.url()).searchParams.get('IDN')) === Number(new URL(rowItems, a.url()).searchParams.get('IDN')),
      'serial in full: the copies link names the title of the list row: ' + fullItems + ' / ' + rowItems);
    await follow(a, '#record a.items');
    check((await text(a)).includes('Quillon reading room monthly.'), 'serial: its copies');
    check((await a.locator('#items tr.item').count()) === 10, 'serial: ten issues on the first page');
    check((await a.locator('#items a.hold').count()) === 10, 'serial: a hold link per issue');
    check((await a.locator('.title-hold a.hold').count()) === 0, 'serial: none for the title');
    const volumes = await a.$$eval('#volume option', (o) => o.map((x) => x.value));
    const yearOptions = await a.$$eval('#year option', (o) => o.map((x) => x.value));
    check(volumes.join(',') === ',1,2' && yearOptions.join(',') === ',2024,2025', 'serial: the filter splitter ' + volumes + ' / ' + yearOptions);
    await shot(a, 'items-serial');
    await a.selectOption('#volume', '1');
    await follow(a, 'input[value="Show"]');
    check((await a.locator('#items tr.item').count()) === 10, 'volume 1: ten issues on the first page');
    await follow(a, 'a.button:text-is("Next")');
    check((await a.locator('#items tr.item').count()) === 2, 'volume 1: two issues on the second page');
    check((await a.inputValue('#volume')) === '1', 'volume 1: kept chosen on the second page');
    check(!(await a.innerText('#items')).includes('v.2 no.'), 'volume 1: no issue of volume 2');
    check((await a.getAttribute('#items a.hold >> nth=0', 'href')).endsWith('VOLUME=1'), 'volume 1: the hold link keeps it');
    await shot(a, 'items-volume-page2');
    await follow(a, '#items a.detail >> nth=0');
    check((await a.locator('#item tr.detail-line').count()) > 0, 'issue detail: its lines');
    check((await a.locator('a.hold').count()) === 1, 'issue detail: its hold link');
    await shot(a, 'item-detail-serial');
    await a.goto(session + '/item-local?VID=' + encodeURIComponent('(DEMO)QRM-0001'));
    check((await text(a)).includes('Quillon reading room monthly.'), 'VID: the title of the union identifier');
    check((await a.locator('#items tr.item').count()) === 10, 'VID: its issues');
    await shot(a, 'item-local');
    await a.goto(session + '/item-sublib?BASE=L-BIB&IDN=1&SUB=ZB');
    check((await a.locator('#items tr.item').count()) === copies, 'sublibrary ZB: the copies of title 1');
    await shot(a, 'items-sublib');

    // ---- The history after three more searches: two combined with AND, two shown together. ----
    const second = await browser.newContext();
    const b = await second.newPage();
    record(b);
    await b.goto(base);
    for (const words of ['quillwort', 'bindweed', 'puget']) await search(b, words);
    await b.click('a:text-is("Search history")');
    await b.waitForSelector('#history');
    check((await b.locator('tr.entry').count()) === 3, 'history: three entries');
    await shot(b, 'history');
    // Entries 2 (bindweed) and 3 (quillwort): AND.
    await b.check('input[name="SET"][value="000002"]');
    await b.check('input[name="SET"][value="000003"]');
    await follow(b, 'input[name="CROSS"]');
    await b.selectOption('#op', 'AND');
    await follow(b, 'input[value="Combine"]');
    check((await b.locator('tr.entry').count()) === 4, 'history: the combination joined it');
    check((await b.innerText('#history tr.entry >> nth=0')).includes('14'), 'history: the combination has 14 hits');
    // The union of entries 2 (puget) and 4 (quillwort).
    await b.check('input[name="SET"][value="000002"]');
    await b.check('input[name="SET"][value="000004"]');
    await follow(b, 'input[name="VIEW"]');
    check((await numberOf(b, 'hits')) === 16, 'history: the union of puget and quillwort, 16 hits');
  } finally {
    await browser.close();
  }
  process.exit(exitCode());
})().catch((e) => {
  console.log('FAIL ' + e.message);
  process.exit(1);
});
