// Drives Debian's chromium (headless, through playwright-core) through the web catalogue as a
// new user would. Arguments: the catalogue's address (http://host:port/Lectern) and the folder
// for screenshots and the HTML of every page. Prints "FAIL what" for each check that fails and
// "SESSION name id" for the sessions the calling test looks at; exit code 1 on a failure.
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, out] = process.argv.slice(2);
const { check, record, text, shot, exitCode } = walk(out);

async function sessionOf(context) {
  const cookies = await context.cookies(base);
  return cookies.find((c) => c.name === 'KVSESSION');
}

// The address of the page's session ("Search" link: script/ID-nnnnn).
async function sessionUrl(page) {
  return page.getAttribute('a:text-is("Search")', 'href');
}

// A form posted by the page itself, so the request carries a body as a browser form does.
async function post(page, url, fields) {
  await Promise.all([
    page.waitForNavigation(),
    page.evaluate(([action, pairs]) => {
      const form = document.createElement('form');
      form.method = 'post';
      form.action = action;
      for (const [name, value] of Object.entries(pairs)) {
        const input = document.createElement('input');
        input.type = 'hidden';
        input.name = name;
        input.value = value;
        form.appendChild(input);
      }
      document.body.appendChild(form);
      form.submit();
    }, [url, fields]),
  ]);
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    // ---- The first browser: the start page shows the search form at once. ----
    const one = await browser.newContext();
    const a = await one.newPage();
    record(a);
    await a.goto(base);
    check(await a.isVisible('input[name="V1"]'), 'start page: search field');
    check(await a.isVisible('form[action$="/find-simple"]'), 'start page: form to /find-simple');
    await shot(a, 'start');
    const cookie = await sessionOf(one);
    check(cookie !== undefined, 'session cookie set');
    check(cookie && cookie.httpOnly, 'session cookie HttpOnly');
    check(cookie && cookie.sameSite === 'Lax', 'session cookie SameSite=Lax');
    const scriptCookies = await a.evaluate(() => document.cookie);
    check(!scriptCookies.includes('KVSESSION'), 'session cookie hidden from the page script');
    const first = cookie ? cookie.value : '';
    check((await sessionUrl(a)).includes('/' + first + '-'), 'links carry the session of the cookie');
    console.log('SESSION one ' + first);

    // ---- Display options: SHORT-NO-LINES for the session. ----
    await a.click('a:text-is("Display options")');
    check((await a.inputValue('input[name="SHORT-NO-LINES"]')) === '10', 'options: default 10');
    await a.fill('input[name="SHORT-NO-LINES"]', '25');
    await Promise.all([a.waitForNavigation(), a.click('form:not(#search-form) input[type="submit"]')]);
    check((await text(a)).includes('Search the catalogue'), 'options kept: start page');
    await a.click('a:text-is("Display options")');
    check((await a.inputValue('input[name="SHORT-NO-LINES"]')) === '25', 'options: 25 kept for the session');
    await shot(a, 'options');

    // ---- A row of a later part: "not available" on the page before. ----
    let url = await sessionUrl(a);
    await a.goto(url + '/help');
    check((await text(a)).includes('Help'), 'help page');
    url = await sessionUrl(a);
    await a.goto(url + '/CREATE-SUBSET-and-more');
    let body = await text(a);
    check(body.includes('This function is not available in this catalogue yet.'), '/CREATE-SUBSET...: not available');
    check(body.includes('Help'), '/CREATE-SUBSET...: the previous page again');

    // ---- An unknown function path: the previous page with a text error. ----
    url = await sessionUrl(a);
    await a.goto(url + '/no-such-function');
    body = await text(a);
    check(body.includes('This page does not exist.'), 'unknown path: text error');
    check(body.includes('Help'), 'unknown path: the previous page again');
    await shot(a, 'error-on-previous-page');

    // ---- A POST whose next request fails is replayed with its body. ----
    url = await sessionUrl(a);
    await post(a, url + '/form/full-mail', { BASE: 'L-BIB', IDN: '000000012' });
    check((await a.innerText('#record')) === '000000012', 'posted form: record 000000012');
    url = await sessionUrl(a);
    await a.goto(url + '/nothing-here');
    body = await text(a);
    check(body.includes('This page does not exist.'), 'after the POST: text error');
    check((await a.innerText('#record')) === '000000012', 'after the POST: replayed with its body');

    // ---- A search without hits through the start page's form: the start page again. ----
    await a.click('a:text-is("Search")');
    await a.fill('input[name="V1"]', 'zzyzxriver');
    await Promise.all([a.waitForNavigation(), a.click('input[value="Search"]')]);
    body = await text(a);
    check(body.includes('Nothing was found.'), 'search: nothing found');
    check(body.includes('Search the catalogue'), 'search: the start page again');

    // ---- The search history of a session without searches. ----
    url = await sessionUrl(a);
    await a.goto(url + '/history');
    check((await text(a)).includes('Search history'), 'history page');
    check((await a.locator('tr.entry').count()) === 0, 'history page: no entries');

    // ---- A message: nothing ticked. ----
    url = await sessionUrl(a);
    await a.goto(url + '/form/short-mail');
    body = await text(a);
    check(body.includes('Please tick at least one entry of the list first.'), 'message: nothing ticked');
    await shot(a, 'message');

    // ---- A second browser: its own session; an option cookie set in the browser. ----
    const two = await browser.newContext();
    await two.addCookies([{ name: 'SHORT-NO-LINES', value: '40', url: base }]);
    const b = await two.newPage();
    record(b);
    await b.goto(base);
    const second = (await sessionOf(two)).value;
    check(second !== first && second.length === 20, 'two browsers: two sessions');
    await b.click('a:text-is("Display options")');
    check((await b.inputValue('input[name="SHORT-NO-LINES"]')) === '40', 'option cookie taken into the new session');

    // An address with the first browser's session id opens a new session in the second.
    const foreign = (await sessionUrl(a)) + '/option-display';
    await b.goto(foreign);
    const third = (await sessionOf(two)).value;
    check(third !== first && third !== second, 'foreign session id: a new session');
    check(!(await sessionUrl(b)).includes(first), 'foreign session id: not in the links');
    check((await b.inputValue('input[name="SHORT-NO-LINES"]')) === '40', 'foreign session id: not the first browser\'s options');
    console.log('SESSION three ' + third);

    // The first request of a new session that fails: the page "error".
    const three = await browser.newContext();
    const c = await three.newPage();
    record(c);
    await c.goto(base + '/-/unknown-function');
    body = await text(c);
    check(body.includes('Sorry') && body.includes('This page does not exist.'), 'new session, failing request: error page');
    await shot(c, 'error');

    // ---- End of the session: C9099, its files deleted, "bye". ----
    await a.click('a:text-is("End session")');
    body = await text(a);
    check(body.includes('Goodbye'), 'bye page');
    check(body.includes('Thank you for using the Demo Library catalogue.') && !body.includes('L-BIB'), 'bye page: the catalogue by its name');
    await shot(a, 'bye');

    // No page shows a bare error number.
    for (const p of [a, b, c]) {
      const t = await text(p);
      check(!/-\d{2,3}\b/.test(t) && !/code \d/.test(t), 'no bare error number: ' + t.slice(0, 80));
    }
  } finally {
    await browser.close();
  }
  process.exit(exitCode());
})().catch((e) => {
  console.log('FAIL ' + e.message);
  process.exit(1);
});
