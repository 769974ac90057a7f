// Drives chromium (headless, through playwright-core) to the account overview on the path that
// lighttpd protects with its own login: the browser answers the web server's challenge, and
// Lectern takes the web server's user as the patron without asking for a PIN. Arguments: the
// protected program's address, the card number and password of the web server's password
// file, the folder for screenshots and pages. Prints "FAIL what" per failed check.
'use strict';
const { chromium } = require('playwright-core');
const { walk } = require('./walk');

const [base, user, password, out] = process.argv.slice(2);
const { check, record, shot, exitCode } = walk(out);

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    // Without credentials the web server refuses the path.
    const anonymous = await browser.newContext();
    const refused = await anonymous.request.get(base);
    check(refused.status() === 401, 'no credentials: 401, not ' + refused.status());
    await anonymous.close();

    const context = await browser.newContext({ httpCredentials: { username: user, password } });
    const page = await context.newPage();
    record(page);
    await page.goto(base);
    const cookie = (await context.cookies(base)).find((k) => k.name === 'KVSESSION');
    check(cookie !== undefined, 'a session');
    await page.goto(base + '/' + (cookie ? cookie.value : '') + '-00002/bor-info');
    const body = await page.innerText('body');
    check(body.includes('Zwart'), 'the overview of the web server\'s user');
    check((await page.$('input[name="PASS"]')) === null, 'no login form');
    check((await page.innerText('#balance')) === '-23.50', 'her balance');
    check(await page.$eval('#patron-picture', (i) => i.complete && i.naturalWidth === 16), 'her picture');
    await shot(page, 'remote-user');
    // The session stays hers: her loans without another login.
    await Promise.all([page.waitForNavigation(), page.click('#loan-list')]);
    check((await page.$$('#loans tr.entry')).length === 2, 'her loans');
  } catch (e) {
    check(false, e && e.stack ? e.stack : e);
  } finally {
    await browser.close();
  }
  process.exit(exitCode());
})();
