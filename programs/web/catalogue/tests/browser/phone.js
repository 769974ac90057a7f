// The web catalogue on a phone of 390 x 844 (headless chromium through playwright-core): the
// start page, a result list, a full record and the account after the login lay out in the
// screen's width (nothing wider than the viewport, no zoom out), every link and button a
// target of at least 44 x 44 px, the markup with its language, landmarks and a skip link to the
// content. Arguments: the catalogue's address and the folder for the screenshots and pages.
// Prints "FAIL what" for each check that fails; exit code 1 on a failure.
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, out] = process.argv.slice(2);
const { check, record, shot, exitCode } = walk(out);

// What a page shows on the phone: its width, the targets smaller than 44 px, its markup's marks.
async function layout(page) {
  return page.evaluate(() => {
    const small = [];
    for (const e of document.querySelectorAll('a[href], input[type=submit], input[type=button], button, select')) {
      const r = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      if (r.width === 0 || r.height === 0 || style.visibility === 'hidden' || e.classList.contains('skip')) continue;
      if (r.width < 44 || r.height < 44) small.push(`${e.tagName} "${(e.innerText || e.value || '').trim().slice(0, 30)}" ${Math.round(r.width)}x${Math.round(r.height)}`);
    }
    const viewport = document.querySelector('meta[name=viewport]');
    return {
      width: document.documentElement.scrollWidth,
      inner: window.innerWidth,
      small,
      viewport: viewport ? viewport.content : '',
      lang: document.documentElement.lang,
      main: document.querySelectorAll('[role=main], main').length,
      banner: document.querySelectorAll('[role=banner], header').length,
      nav: document.querySelectorAll('nav, [role=navigation]').length,
      search: document.querySelectorAll('[role=search]').length,
      skip: (() => {
        const s = document.querySelector('a.skip');
        return s !== null && s === document.querySelector('body a') && document.querySelector(s.getAttribute('href')) !== null;
      })(),
    };
  });
}

async function phonePage(page, name) {
  const l = await layout(page);
  check(l.viewport.includes('width=device-width'), `${name}: a viewport of the device's width`);
  check(l.inner === 390, `${name}: laid out at 390 px, not shrunk (${l.inner})`);
  check(l.width <= 390, `${name}: nothing wider than the screen (${l.width} px)`);
  check(l.small.length === 0, `${name}: targets under 44 px: ${l.small.join('; ')}`);
  check(l.lang === 'en', `${name}: lang="en"`);
  check(l.main === 1 && l.banner === 1 && l.nav >= 1 && l.search === 1, `${name}: landmarks (main ${l.main}, banner ${l.banner}, nav ${l.nav}, search ${l.search})`);
  check(l.skip, `${name}: the first link skips to the content`);
  await shot(page, name);
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                               isMobile: false, hasTouch: true });
    const a = await context.newPage();
    record(a);
    await a.goto(base);
    await phonePage(a, 'phone-start');
    await a.fill('#request', 'computer');
    await Promise.all([a.waitForNavigation(), a.click('form[role=search] input[type=submit]')]);
    check((await a.$('#hits')) !== null, 'a result list');
    await phonePage(a, 'phone-list');
    await Promise.all([a.waitForNavigation(), a.click('a.full >> nth=0')]);
    check((await a.$('#record')) !== null, 'a full record');
    await phonePage(a, 'phone-full');
    await Promise.all([a.waitForNavigation(), a.click('#login-link')]);
    await a.fill('input[name="USER"]', '20001000000001');
    await a.fill('input[name="PASS"]', 'JS-SECRET');
    await Promise.all([a.waitForNavigation(), a.click('#sign-in')]);
    check((await a.textContent('body')).includes('Smith'), 'the account after the login');
    await phonePage(a, 'phone-account');
  } catch (e) {
    check(false, 'walk: ' + e.message);
  } finally {
    await browser.close();
  }
  process.exit(exitCode());
})();
