// Replaced by the option table and the driver.
